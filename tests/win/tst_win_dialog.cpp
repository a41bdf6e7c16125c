// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of Quelmar.scr under Wine, opened by /c (the Control
// Panel's Settings button) and with no argument (the file opened directly),
// and driven with keys: Escape stores nothing, OK after a change stores it
// in Quelmar.ini beside the program.

#include "cwine.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <memory>

class TestWinDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keys_data();
    void keys();

private:
    CXServer m_cServer;
    std::unique_ptr<CWine> m_pWine;
};

void TestWinDialog::initTestCase()
{
    QVERIFY2(m_cServer.startXvfb(), qPrintable(m_cServer.log()));
    m_pWine = std::make_unique<CWine>(m_cServer);
}

void TestWinDialog::cleanupTestCase()
{
    m_pWine.reset();
}

void TestWinDialog::keys_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("particle");
    QTest::addColumn<int>("mode");
    // The slider has the focus first; a page is 10000 particles.
    QTest::newRow("/c, Escape") << "/c" << QStringList{"Page_Up", "Escape"} << 20000 << 3;
    QTest::newRow("no argument, a change and OK")
        << "" << QStringList{"Page_Up", "Tab", "Up", "Return"} << 30000 << 2;
}

void TestWinDialog::keys()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, keys);
    QFETCH(int, particle);
    QFETCH(int, mode);
    CProgramCopy cCopy(CWine::program("Quelmar.scr"), "Quelmar.scr");
    QVERIFY(cCopy.isValid());
    const QString sIni = cCopy.settingsPath();
    {
        QSettings cSettings(sIni, QSettings::IniFormat);
        cSettings.setValue("Particle", 20000);
        cSettings.setValue("Mode", 3);
        cSettings.setValue("Scale", 1);
    }

    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command(("start " + CWine::windowsPath(cCopy.path()) + ' ' + argument).trimmed()),
             QString("1"));
    // "1 LEFT,TOP,RIGHT,BOTTOM" once the dialog shows.
    static const QRegularExpression cWindow("^1 (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$");
    QRegularExpressionMatch cMatch;
    QVERIFY(waitUntil([&] { return (cMatch = cWindow.match(cHost.command("windows"))).hasMatch(); }, 30000));
    QVERIFY(waitUntil([&] { return QSettings(sIni, QSettings::IniFormat).value("3F").toBool(); }, 10000));
    const QRect cRect(QPoint(cMatch.captured(1).toInt(), cMatch.captured(2).toInt()),
                      QPoint(cMatch.captured(3).toInt() - 1, cMatch.captured(4).toInt() - 1));
    QVERIFY(cRect.width() > 200 && cRect.height() > 200);

    // Something worth a look: the live animation, the credits, the colour bar.
    const auto colours = [&] {
        const QImage cShot = m_cServer.grab().copy(cRect);
        QSet<QRgb> vColours;
        for (int y = 0; y < cShot.height(); y += 2)
            for (int x = 0; x < cShot.width(); x += 2)
                vColours.insert(cShot.pixel(x, y));
        return vColours.size();
    };
    QVERIFY(waitUntil([&] { return colours() > 200; }, 10000));
    // The pointer over the dialog is seen: the saver's hidden pointer is not
    // a blind spot of the check.
    QCOMPARE(m_cServer.xdotool(
                 {"mousemove", QString::number(cRect.center().x()), QString::number(cRect.bottom() - 10)}),
             0);
    QVERIFY(waitUntil([&] { return cursorIsDrawn(m_cServer.display()); }, 5000));

    for (const QString& sKey : keys) {
        QCOMPARE(m_cServer.xdotool({"key", sKey}), 0);
        QTest::qWait(200);
    }
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
    QSettings cSettings(sIni, QSettings::IniFormat);
    QCOMPARE(cSettings.value("Particle").toInt(), particle);
    QCOMPARE(cSettings.value("Mode").toInt(), mode);
    QCOMPARE(cSettings.value("Scale").toInt(), 1);
    QCOMPARE(cSettings.value("3F").toString(), QString("false"));
}

QTEST_GUILESS_MAIN(TestWinDialog)
#include "tst_win_dialog.moc"
