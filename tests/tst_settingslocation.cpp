// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings live once the program is installed: the installed
// layout reproduced (<folder>/usr/bin/quelmar, a folder only root may
// write), the program run by root and by a user without privileges (see
// CTestUser), each with a home of his own, on a private X server, driven
// with xdotool. Each keeps his own file; nothing appears beside the program.

#include "files.h"
#include "pixels.h"
#include "programrun.h"
#include "settings.h"
#include "wait.h"
#include "xwindows.h"

#include <QDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The X server each case's installed program shows on.
const QSize kScreen(800, 600);

// Gives the dialog the keyboard, then types _vKeys (xdotool key names).
bool type(const CProgramRun& _cRun, const QString& _sWindow, const QStringList& _vKeys)
{
    return _cRun.server().xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), _sWindow}) == 0 &&
           _cRun.server().xdotool(
               QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
               _vKeys) == 0;
}

// The dialog's window once it shows (and has written its flag to _sFile).
QString waitDialog(CProgramRun& _cRun, QProcess* _pDialog, const QString& _sFile)
{
    QStringList vWindows;
    (void)waitUntil(
        [&] {
            vWindows = _cRun.server().visibleWindows(_pDialog->processId());
            return vWindows.size() == 1 && settingText(_sFile, QStringLiteral("3F")) == QLatin1String("true");
        },
        20000);
    return vWindows.size() == 1 ? vWindows.first() : QString();
}

// Once the dialog _pDialog shows (and has written its flag to _sFile),
// types _vKeys into it. Empty when the dialog then ended with status 0;
// else what went wrong.
QString typeIntoDialog(CProgramRun& _cRun, QProcess* _pDialog, const QString& _sFile,
                       const QStringList& _vKeys)
{
    const QString sDialog = waitDialog(_cRun, _pDialog, _sFile);
    if (sDialog.isEmpty())
        return QStringLiteral("no dialog: ") + QString::fromLocal8Bit(_pDialog->readAllStandardError());
    if (!type(_cRun, sDialog, _vKeys))
        return QStringLiteral("the keys could not be typed");
    return exitProblem(_pDialog);
}

// Starts the user's dialog, moves the slider to its end (500,000 particles)
// and presses Return (OK, the default button).
QString storeMostParticles(CProgramRun& _cRun, const QString& _sFile)
{
    return typeIntoDialog(_cRun, _cRun.start({}), _sFile, {QStringLiteral("End"), QStringLiteral("Return")});
}

} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void configFolder();
    void rootRunsFirst();
    void oldFileBeside_data();
    void oldFileBeside();
    void unwritableFile();
};

// Nothing beside the program: the dialog's OK stores into the user's
// configuration folder, the saver reads it from there, and the dialog's
// flag there still ends a running preview.
void TestSettingsLocation::configFolder()
{
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));

    QCOMPARE(storeMostParticles(cRun, cRun.settingsPath()), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("Particle")), QStringLiteral("500000"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("3F")), QStringLiteral("false"));
    QCOMPARE(entries(cRun.dir()), QStringList{QStringLiteral("quelmar")});

    // The saver takes its settings from there: "Green" particles.
    QVERIFY(writeSettings(cRun.settingsPath(),
                          {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Scale"), 3}}));
    // QSettings replaced the file: it is the test's now.
    QVERIFY(cRun.user().share(cRun.settingsPath(), true));
    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY2(waitUntil([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000),
             pSaver->readAllStandardError().constData());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("true"));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QStringLiteral("false"));

    // A preview sees the dialog's flag through the same file and ends.
    QVERIFY(cRun.windows().isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = cRun.start({QStringLiteral("/p"), QString::number(iHost)});
    QVERIFY(
        waitUntil([&] { return settingText(cRun.settingsPath(), QStringLiteral("2F")) == "true"; }, 20000));
    QProcess* pSecond = cRun.start({});
    QCOMPARE(exitProblem(pPreview), QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
    const QString sSecond = waitDialog(cRun, pSecond, cRun.settingsPath());
    QVERIFY(!sSecond.isEmpty());
    QVERIFY(type(cRun, sSecond, {QStringLiteral("Escape")}));
    QCOMPARE(exitProblem(pSecond), QString());
    QCOMPARE(entries(cRun.dir()), QStringList{QStringLiteral("quelmar")});
}

// Root, who may write the program's folder, runs the dialog and the saver
// first: they keep root's settings in root's own folder, and the user's
// dialog then starts from the defaults and stores into the user's.
void TestSettingsLocation::rootRunsFirst()
{
    if (::geteuid() != 0)
        QSKIP("the program's folder is root's only when the test runs as root");
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    // The test's own user's file (root's, in CI).
    const QString sOwn = cRun.settingsPathOf(EUser::Own);

    QCOMPARE(typeIntoDialog(cRun, cRun.startAs(EUser::Own, cRun.path(), {}), sOwn,
                            {QStringLiteral("End"), QStringLiteral("Return")}),
             QString());
    QCOMPARE(settingText(sOwn, QStringLiteral("Particle")), QStringLiteral("500000"));
    QProcess* pSaver = cRun.startAs(EUser::Own, cRun.path(), {QStringLiteral("/s")});
    QVERIFY(
        waitUntil([&] { return settingText(sOwn, QStringLiteral("1F")) == QLatin1String("true"); }, 20000));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(entries(cRun.dir()), QStringList{QStringLiteral("quelmar")});
    const QByteArray cRoot = readFile(sOwn);

    // The user's OK without a change stores the defaults he was shown.
    QCOMPARE(typeIntoDialog(cRun, cRun.start({}), cRun.settingsPath(), {QStringLiteral("Return")}),
             QString());
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("Particle")), QStringLiteral("100000"));
    QCOMPARE(readFile(sOwn), cRoot);
    QCOMPARE(entries(cRun.dir()), QStringList{QStringLiteral("quelmar")});
}

void TestSettingsLocation::oldFileBeside_data()
{
    // A Quelmar.ini an older version left beside the installed program: its
    // owner and mode, and whether the user's settings are taken from it.
    QTest::addColumn<bool>("bRoots");
    QTest::addColumn<int>("iMode");
    QTest::addColumn<bool>("bTaken");
    QTest::newRow("root's, rw-r--r--") << true << 0644 << false;
    QTest::newRow("root's, rw-rw-rw-") << true << 0666 << true;
    QTest::newRow("root's, rw-------") << true << 0600 << false;
    QTest::newRow("user's, rw-r--r--") << false << 0644 << true;
    QTest::newRow("user's, r--r--r--") << false << 0444 << false;
}

// A file beside the program is never written, nor are its flags read; the
// user's own file starts from its settings only when the user may write it,
// and only once.
void TestSettingsLocation::oldFileBeside()
{
    QFETCH(bool, bRoots);
    QFETCH(int, iMode);
    QFETCH(bool, bTaken);
    if (bRoots && ::geteuid() != 0)
        QSKIP("a file of another user's needs root");
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    // Not the user's: the program's folder is opened only to put it there.
    QVERIFY(cRun.share(cRun.dir(), true) &&
            writeFile(cRun.besidePath(), "[General]\n1F=true\n3F=true\nMode=0\nParticle=300\nScale=3\n") &&
            cRun.share(cRun.dir(), false));
    QVERIFY(cRun.user().share(cRun.besidePath(), !bRoots));
    QCOMPARE(::chmod(QFile::encodeName(cRun.besidePath()).constData(), static_cast<mode_t>(iMode)), 0);
    const QByteArray cOld = readFile(cRun.besidePath());

    // OK without a change stores what the dialog was given.
    QCOMPARE(typeIntoDialog(cRun, cRun.start({}), cRun.settingsPath(), {QStringLiteral("Return")}),
             QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()),
             bTaken ? QStringLiteral("300 0 3 false") : QStringLiteral("100000 3 1 false"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("1F")), QString());
    QCOMPARE(readFile(cRun.besidePath()), cOld);
    QCOMPARE(entries(cRun.dir()), (QStringList{QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}));

    // Once: from now on the user's file is his settings.
    if (bTaken) {
        QVERIFY(writeFile(cRun.besidePath(), "[General]\nParticle=400\n"));
        QCOMPARE(typeIntoDialog(cRun, cRun.start({}), cRun.settingsPath(), {QStringLiteral("Return")}),
                 QString());
        QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("Particle")), QStringLiteral("300"));
    }
}

// The user's settings file in a folder he cannot write (he may write the
// file): no write can replace it whole there, so OK says so in a message
// box and the dialog stays open; nothing is stored, and the dialog's flag,
// lost too, is reported on its standard error.
void TestSettingsLocation::unwritableFile()
{
    CProgramRun cRun(EUser::Unprivileged, ELayout::Installed);
    QVERIFY2(cRun.isValid() && cRun.server().startXvfb(kScreen), qPrintable(cRun.error()));
    const QString sFolder = QFileInfo(cRun.settingsPath()).absolutePath();
    QVERIFY(QDir().mkpath(sFolder));
    QVERIFY(writeFile(cRun.settingsPath(), "[General]\nParticle=300\n"));
    QVERIFY(cRun.user().share(cRun.settingsPath(), true));
    QVERIFY(cRun.user().share(sFolder, false));
    const QByteArray cBefore = readFile(cRun.settingsPath());
    QProcess* pDialog = cRun.start({});
    const auto windows = [&] { return cRun.server().visibleWindows(pDialog->processId()); };
    QStringList vWindows;
    QVERIFY(waitUntil([&] { return (vWindows = windows()).size() == 1; }, 20000));
    QVERIFY(type(cRun, vWindows.first(), {QStringLiteral("End"), QStringLiteral("Return")}));
    // The message box beside the dialog.
    QVERIFY(waitUntil([&] { return windows().size() == 2; }, 20000));
    QCOMPARE(pDialog->state(), QProcess::Running);
    QCOMPARE(readFile(cRun.settingsPath()), cBefore);
    // Its OK closes the box alone; Escape then cancels the dialog.
    QVERIFY(type(cRun, windows().last(), {QStringLiteral("Return")}));
    QVERIFY(waitUntil([&] { return windows().size() == 1; }, 20000));
    QCOMPARE(pDialog->state(), QProcess::Running);
    QVERIFY(type(cRun, windows().first(), {QStringLiteral("Escape")}));
    QCOMPARE(exitProblem(pDialog), QString());
    QCOMPARE(readFile(cRun.settingsPath()), cBefore);
    QCOMPARE(entries(sFolder), QStringList{QStringLiteral("Quelmar.ini")});
    const QString sError = QString::fromLocal8Bit(pDialog->readAllStandardError());
    // A folder of root's when the test runs as root, else the user's own
    // made read-only: the message names the folder either way.
    QVERIFY2(sError.contains(QStringLiteral("could not be written: the folder %1").arg(sFolder)) &&
                 sError.contains(QStringLiteral("; the run-state flag 3F is not recorded")),
             qPrintable(sError));
    cRun.user().share(sFolder, true);
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
