// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr /s under Wine: one window over the whole screen that animates
// with the pointer hidden, the screen saver announced to Windows and "1F"
// true while it runs, and a key press ending it with status 0, after which
// both read false.

#include "cwine.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QTest>
#include <memory>

namespace {

int litPixels(const QImage& _cImage)
{
    int n = 0;
    for (int y = 0; y < _cImage.height(); ++y) {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(_cImage.constScanLine(y));
        for (int x = 0; x < _cImage.width(); ++x)
            n += qGray(pLine[x]) > 0;
    }
    return n;
}

} // namespace

class TestWinFullScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void runAndKey();

private:
    // SPI_GETSCREENSAVERRUNNING from a new process: Wine keeps the system
    // parameters a process has read, so a long-lived one would not see a change.
    QString screenSaverRunning();

    CXServer m_cServer;
    std::unique_ptr<CWine> m_pWine;
};

void TestWinFullScreen::initTestCase()
{
    QVERIFY2(m_cServer.startXvfb(QSize(800, 600)), qPrintable(m_cServer.log()));
    m_pWine = std::make_unique<CWine>(m_cServer);
}

void TestWinFullScreen::cleanupTestCase()
{
    m_pWine.reset();
}

QString TestWinFullScreen::screenSaverRunning()
{
    QByteArray cOutput;
    if (m_pWine->run(CWine::program("quelmar-winhost.exe"), {"running"}, &cOutput) != 0)
        return QString();
    return QString::fromLatin1(cOutput).trimmed();
}

void TestWinFullScreen::runAndKey()
{
    CProgramCopy cCopy(CWine::program("Quelmar.scr"), "Quelmar.scr");
    QVERIFY(cCopy.isValid());
    const QString sIni = cCopy.settingsPath();
    {
        QSettings cSettings(sIni, QSettings::IniFormat);
        cSettings.setValue("Particle", 30000);
        cSettings.setValue("Mode", 3);
        cSettings.setValue("Scale", 1);
    }
    QCOMPARE(screenSaverRunning(), QString("running 0"));
    // The bare server's own pointer: the check below can see a cursor.
    QVERIFY(cursorIsDrawn(m_cServer.display()));

    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(cCopy.path()) + " /s"), QString("1"));
    QVERIFY(waitUntil([&] { return cHost.command("windows") == "1 0,0,800,600"; }, 30000));
    QVERIFY(readKey(sIni, "1F").toBool());
    QCOMPARE(screenSaverRunning(), QString("running 1"));

    QImage cFirst;
    QVERIFY(waitUntil([&] { return litPixels(cFirst = m_cServer.grab()) > 1000; }, 10000));
    QCOMPARE(cFirst.size(), QSize(800, 600));
    QVERIFY(waitUntil([&] { return m_cServer.grab() != cFirst; }, 5000));
    QVERIFY(waitUntil([&] { return !cursorIsDrawn(m_cServer.display()); }, 5000));

    QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
    QCOMPARE(readKey(sIni, "1F").toString(), QString("false"));
    QCOMPARE(screenSaverRunning(), QString("running 0"));
}

QTEST_GUILESS_MAIN(TestWinFullScreen)
#include "tst_win_fullscreen.moc"
