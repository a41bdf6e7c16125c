// SPDX-License-Identifier: GPL-3.0-or-later
// Quelmar.scr under Wine started with the argument forms Windows' own
// screen savers take, by quelmar-winhost, which gives it a real preview area
// to name: each way of running marks its run with a flag of its own ("1F"
// the saver, "2F" the preview, "3F" the settings dialog), so the flag
// written tells what opened.

#include "cwine.h"

#include <QTest>

class TestWinDispatch : public CWineTest
{
    Q_OBJECT

private slots:
    void forms_data();
    void forms();
};

void TestWinDispatch::forms_data()
{
    // HWND stands for the host's preview area, in decimal.
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("flag");
    const auto row = [](const char* _pArguments, const char* _pFlag) {
        QTest::newRow(_pArguments) << QString::fromLatin1(_pArguments) << QString::fromLatin1(_pFlag);
    };
    row("/s", "1F");
    row("-s", "1F");
    row("-S", "1F");
    row("/p HWND", "2F");
    row("-p HWND", "2F");
    row("/p:HWND", "2F");
    row("/P:HWND", "2F");
    row("-P:HWND", "2F");
    row("/c", "3F");
    row("-c", "3F");
    row("/c:HWND", "3F");
    row("-C:HWND", "3F");
    row("/s:1", "3F");
    row("s", "3F");
    row("/a", "3F");
}

void TestWinDispatch::forms()
{
    QFETCH(QString, arguments);
    QFETCH(QString, flag);
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 1000}, {"Mode", 1}, {"Scale", 1}}));
    const QString sIni = cCopy.settingsPath();
    const QStringList vFlags = {"1F", "2F", "3F"};
    const auto written = [&] {
        QStringList vWritten;
        for (const QString& sFlag : vFlags)
            if (readSetting(sIni, sFlag).toBool())
                vWritten.append(sFlag);
        return vWritten;
    };
    {
        CWinHost cHost(*m_pWine);
        QCOMPARE(cHost.command("preview " + CWine::windowsPath(cCopy.path()) + " " + arguments),
                 QString("1"));
        // Every way of running writes its flag while building its window.
        QVERIFY(waitUntil([&] { return !written().isEmpty(); }, 30000));
        QCOMPARE(written(), QStringList{flag});
        // The host's end takes the program with it.
    }
}

QTEST_GUILESS_MAIN(TestWinDispatch)
#include "tst_win_dispatch.moc"
