// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr under Wine as the Control Panel sees it: its name, version and
// icon, and /p started by quelmar-winhost as the Control Panel starts it: a
// real child of the preview area covering its client area, and ending for
// each of its four reasons with "2F" false after.
//
// Wine 8 does not show what one process draws into a child of another
// process's window (a plain Win32 child paints nothing visible either), so
// the preview's pixels cannot be seen here; tst_win_fullscreen checks the
// same frame widget on screen.

#include "cwine.h"

#include "childprocess.h"
#include "pixels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

class TestWinPreview : public CWineTest
{
    Q_OBJECT

private:
    // Whether a process of the copy in _sDir still runs.

private slots:
    void resources();
    void childAndEnd_data();
    void childAndEnd();
    void endsWhenHostIsKilled();
    void pausesWhileHostHidden();
};

void TestWinPreview::resources()
{
    // The Control Panel lists a screen saver by string 1 of its file.
    QStringList vVersion = QStringLiteral(QUELMAR_VERSION).split('.');
    while (vVersion.size() < 4)
        vVersion << "0";
    QByteArray cOutput;
    QCOMPARE(m_pWine->run(CWine::program("quelmar-winhost.exe"),
                          {"resources", CWine::windowsPath(CWine::program("Quelmar.scr"))}, &cOutput),
             0);
    QCOMPARE(QString::fromUtf8(cOutput).trimmed(),
             QString("resources version=%1 icon=1 name=Quelmar Qt").arg(vVersion.join('.')));
}

void TestWinPreview::childAndEnd_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("1F written true") << "1F";
    QTest::newRow("3F written true") << "3F";
    QTest::newRow("host window destroyed") << "destroy";
    QTest::newRow("system command") << "syscommand";
}

void TestWinPreview::childAndEnd()
{
    QFETCH(QString, cause);
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 20000}, {"Mode", 3}, {"Scale", 1}}));
    const QString sIni = cCopy.settingsPath();

    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("preview " + CWine::windowsPath(cCopy.path())), QString("1"));
    QCOMPARE(cHost.command("child 30000"), QString("1"));
    QVERIFY(waitUntil([&] { return readSetting(sIni, "2F").toBool(); }, 20000));
    // Looked at once shown: Qt may restyle a window when it shows it.
    QString sFacts;
    const bool bShown =
        waitUntil([&] { return (sFacts = cHost.command("facts")).split(' ').contains("visible=1"); }, 20000);
    QVERIFY2(bShown, qPrintable(sFacts));
    for (const char* pFact : {"parent=1", "ischild=1", "wschild=1", "wspopup=0", "covers=1"})
        QVERIFY2(sFacts.split(' ').contains(pFact), qPrintable(sFacts));

    if (cause == "1F" || cause == "3F")
        QVERIFY(writeSettings(sIni, {{cause, true}}));
    else
        QCOMPARE(cHost.command(cause), QString("1"));
    // The flags are polled once a second.
    QCOMPARE(cHost.command("exit 5000"), QString("0"));
    QCOMPARE(readSetting(sIni, "2F").toString(), QString("false"));
}

void TestWinPreview::endsWhenHostIsKilled()
{
    // A killed host's windows go without a WM_DESTROY reaching the preview,
    // which then finds the host gone at its next poll.
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 20000}, {"Mode", 3}, {"Scale", 1}}));
    const QString sIni = cCopy.settingsPath();
    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("preview " + CWine::windowsPath(cCopy.path())), QString("1"));
    QCOMPARE(cHost.command("child 30000"), QString("1"));
    QVERIFY(waitUntil([&] { return readSetting(sIni, "2F").toBool(); }, 20000));
    QVERIFY(wineProcessIn(cCopy.dir()) != 0);

    cHost.kill();
    QElapsedTimer cTimer;
    cTimer.start();
    QVERIFY(waitUntil([&] { return readSetting(sIni, "2F").toString() == QLatin1String("false"); }, 5000));
    QVERIFY2(cTimer.elapsed() <= 2000, qPrintable(QString::number(cTimer.elapsed())));
    QVERIFY(waitUntil([&] { return wineProcessIn(cCopy.dir()) == 0; }, 5000));
}

void TestWinPreview::pausesWhileHostHidden()
{
    // The Control Panel closed to the tray: the host hidden, the preview with
    // it. The preview looks once a second and stops its frames.
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 20000}, {"Mode", 3}, {"Scale", 1}}));
    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("preview " + CWine::windowsPath(cCopy.path())), QString("1"));
    QCOMPARE(cHost.command("child 30000"), QString("1"));
    QVERIFY(waitUntil([&] { return cHost.command("facts").split(' ').contains("visible=1"); }, 20000));
    const qint64 iPid = wineProcessIn(cCopy.dir());
    QVERIFY(iPid != 0);
    QVERIFY(waitUntil([&] { return countPixels(m_cServer.grab(), isLit) > 1000; }, 10000));
    const double dShown = cpuShare(iPid, 3000);

    QCOMPARE(cHost.command("host 0"), QString("1"));
    QTest::qWait(1500);
    const double dHidden = cpuShare(iPid, 10000);
    qInfo("CPU share of one core, preview shown: %.2f %%, host hidden: %.2f %%", 100.0 * dShown,
          100.0 * dHidden);
    QVERIFY(dShown > 0.0 && dHidden >= 0.0);
    // What stays is the poll a second, 4 ms under Wine on a quiet machine and
    // twice that beside a test run; the frames alone would take 5 to 8 %.
    const double dPaused = 0.02;
    QVERIFY2(dHidden <= dPaused, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dHidden)));

    QCOMPARE(cHost.command("host 1"), QString("1"));
    // Shown again: frames at the next poll. (Wine does not show the embedded
    // window's new frames after its host is shown again, though they are
    // computed: so its CPU time tells.)
    QTest::qWait(1500);
    const double dAgain = cpuShare(iPid, 3000);
    qInfo("CPU share of one core, host shown again: %.2f %%", 100.0 * dAgain);
    QVERIFY2(dAgain > dPaused, qPrintable(QStringLiteral("%1 % of a core").arg(100.0 * dAgain)));
    QCOMPARE(cHost.command("destroy"), QString("1"));
    QCOMPARE(cHost.command("exit 5000"), QString("0"));
}

QTEST_GUILESS_MAIN(TestWinPreview)
#include "tst_win_preview.moc"
