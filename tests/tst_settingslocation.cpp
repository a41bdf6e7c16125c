// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings live once the program sits in a folder its user cannot
// write, as after installation: the program runs as a user without
// privileges (see CTestUser) on a private X server, driven with xdotool.

#include "files.h"
#include "pixels.h"
#include "settings.h"
#include "testuser.h"
#include "xserver.h"
#include "xwindows.h"

#include <QDir>
#include <QtTest>
#include <memory>

namespace {

// The program in a folder the test user cannot write, an X server, and the
// program started as that user.
class CInstalled
{
public:
    // _cBeside: a settings file to put beside the program first; none when empty.
    explicit CInstalled(const QByteArray& _cBeside = QByteArray())
    {
        if (!_cBeside.isEmpty() && !writeFile(m_cCopy.settingsPath(), _cBeside))
            return;
        m_bValid = m_cUser.isValid() && m_cCopy.isValid() && m_cUser.share(m_cCopy.dir(), false) &&
                   m_cUser.share(m_cCopy.path(), false) && m_cServer.startXvfb(QSize(800, 600));
    }
    ~CInstalled()
    {
        // Without root the folder was made read-only: writable again, so
        // that it can be removed.
        m_cUser.share(m_cCopy.dir(), true);
    }

    bool isValid() const { return m_bValid; }
    QString error() const { return m_cUser.error() + m_cServer.log(); }

    CXServer& server() { return m_cServer; }
    CTestUser& user() { return m_cUser; }
    QString besidePath() const { return m_cCopy.settingsPath(); }
    QString configPath() const { return m_cUser.configHome() + QStringLiteral("/Quelmar Qt/Quelmar.ini"); }
    QString copyDir() const { return m_cCopy.dir(); }

    QProcess* start(const QStringList& _vArguments)
    {
        QProcess* pProcess = new CChildProcess;
        m_vProcesses.emplace_back(pProcess);
        m_cUser.start(pProcess, m_cCopy.path(), _vArguments, m_cServer.environment());
        return pProcess;
    }

    // The visible top-level windows of a process.
    QStringList windows(const QProcess* _pProcess) const
    {
        return m_cServer.visibleWindows(_pProcess->processId());
    }

    // Gives the dialog the keyboard, then types _vKeys (xdotool key names).
    bool type(const QString& _sWindow, const QStringList& _vKeys) const
    {
        return m_cServer.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), _sWindow}) == 0 &&
               m_cServer.xdotool(
                   QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
                   _vKeys) == 0;
    }

private:
    CTestUser m_cUser;
    CProgramCopy m_cCopy;
    CXServer m_cServer;
    std::vector<std::unique_ptr<QProcess>> m_vProcesses;
    bool m_bValid = false;
};

// The dialog's window once it shows (and has written its flag to _sFile).
QString waitDialog(CInstalled& _cRun, QProcess* _pDialog, const QString& _sFile)
{
    QStringList vWindows;
    (void)QTest::qWaitFor(
        [&] {
            vWindows = _cRun.windows(_pDialog);
            return vWindows.size() == 1 && settingText(_sFile, QStringLiteral("3F")) == QLatin1String("true");
        },
        20000);
    return vWindows.size() == 1 ? vWindows.first() : QString();
}

// Starts the dialog and, once it shows (and has written its flag to
// _sFile), moves the slider to its end (500,000 particles) and presses
// Return (OK, the default button). Empty when the dialog then ended with
// status 0; else what went wrong.
QString storeMostParticles(CInstalled& _cRun, const QString& _sFile)
{
    QProcess* pDialog = _cRun.start({});
    const QString sDialog = waitDialog(_cRun, pDialog, _sFile);
    if (sDialog.isEmpty())
        return QStringLiteral("no dialog: ") + QString::fromLocal8Bit(pDialog->readAllStandardError());
    if (!_cRun.type(sDialog, {QStringLiteral("End"), QStringLiteral("Return")}))
        return QStringLiteral("the keys could not be typed");
    return exitProblem(pDialog);
}

} // namespace

class TestSettingsLocation : public QObject
{
    Q_OBJECT

private slots:
    void configFolder();
    void fileBesideKept();
    void unwritableFile();
};

// Nothing beside the program, a folder the user cannot write: the dialog's
// OK stores into the user's configuration folder, the saver reads it from
// there, and the dialog's flag there still ends a running preview.
void TestSettingsLocation::configFolder()
{
    CInstalled cRun;
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));

    QCOMPARE(storeMostParticles(cRun, cRun.configPath()), QString());
    QCOMPARE(settingText(cRun.configPath(), QStringLiteral("Particle")), QStringLiteral("500000"));
    QCOMPARE(settingText(cRun.configPath(), QStringLiteral("3F")), QStringLiteral("false"));
    QVERIFY(!QFile::exists(cRun.besidePath()));

    // The saver takes its settings from there: "Green" particles.
    QVERIFY(writeSettings(cRun.configPath(),
                          {{QStringLiteral("Particle"), 20000}, {QStringLiteral("Scale"), 3}}));
    // QSettings replaced the file: it is the test's now.
    QVERIFY(cRun.user().share(cRun.configPath(), true));
    QProcess* pSaver = cRun.start({QStringLiteral("/s")});
    QVERIFY2(QTest::qWaitFor([&] { return countPixels(cRun.server().grab(), isGreen) >= 1000; }, 20000),
             pSaver->readAllStandardError().constData());
    QCOMPARE(settingText(cRun.configPath(), QStringLiteral("1F")), QStringLiteral("true"));
    pSaver->terminate();
    QCOMPARE(exitProblem(pSaver), QString());
    QCOMPARE(settingText(cRun.configPath(), QStringLiteral("1F")), QStringLiteral("false"));

    // A preview sees the dialog's flag through the same file and ends.
    CXWindows cWindows(cRun.server().display());
    QVERIFY(cWindows.isValid());
    const quint32 iHost = cWindows.createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = cRun.start({QStringLiteral("/p"), QString::number(iHost)});
    QVERIFY(QTest::qWaitFor([&] { return settingText(cRun.configPath(), QStringLiteral("2F")) == "true"; },
                            20000));
    QProcess* pSecond = cRun.start({});
    QCOMPARE(exitProblem(pPreview), QString());
    QCOMPARE(settingText(cRun.configPath(), QStringLiteral("2F")), QStringLiteral("false"));
    const QString sSecond = waitDialog(cRun, pSecond, cRun.configPath());
    QVERIFY(!sSecond.isEmpty());
    QVERIFY(cRun.type(sSecond, {QStringLiteral("Escape")}));
    QCOMPARE(exitProblem(pSecond), QString());
    QVERIFY(!QFile::exists(cRun.besidePath()));
}

// A Quelmar.ini beside the program that the user may write is used, even
// though the folder is not writable.
void TestSettingsLocation::fileBesideKept()
{
    CInstalled cRun("[General]\nParticle=300\n");
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.user().share(cRun.besidePath(), true));
    QCOMPARE(storeMostParticles(cRun, cRun.besidePath()), QString());
    QCOMPARE(settingText(cRun.besidePath(), QStringLiteral("Particle")), QStringLiteral("500000"));
    QVERIFY(QDir(cRun.user().configHome()).isEmpty());
}

// A Quelmar.ini beside the program that the user cannot write: OK says so
// in a message box and the dialog stays open; nothing is stored.
void TestSettingsLocation::unwritableFile()
{
    CInstalled cRun("[General]\nParticle=300\n");
    QVERIFY2(cRun.isValid(), qPrintable(cRun.error()));
    QVERIFY(cRun.user().share(cRun.besidePath(), false));
    const QByteArray cBefore = readFile(cRun.besidePath());
    QProcess* pDialog = cRun.start({});
    QStringList vWindows;
    QVERIFY(QTest::qWaitFor([&] { return (vWindows = cRun.windows(pDialog)).size() == 1; }, 20000));
    QVERIFY(cRun.type(vWindows.first(), {QStringLiteral("End"), QStringLiteral("Return")}));
    // The message box beside the dialog.
    QVERIFY(QTest::qWaitFor([&] { return cRun.windows(pDialog).size() == 2; }, 20000));
    QCOMPARE(pDialog->state(), QProcess::Running);
    QCOMPARE(readFile(cRun.besidePath()), cBefore);
    // Its OK closes the box alone; Escape then cancels the dialog.
    QVERIFY(cRun.type(cRun.windows(pDialog).last(), {QStringLiteral("Return")}));
    QVERIFY(QTest::qWaitFor([&] { return cRun.windows(pDialog).size() == 1; }, 20000));
    QCOMPARE(pDialog->state(), QProcess::Running);
    QVERIFY(cRun.type(cRun.windows(pDialog).first(), {QStringLiteral("Escape")}));
    QCOMPARE(exitProblem(pDialog), QString());
    QCOMPARE(readFile(cRun.besidePath()), cBefore);
    QVERIFY(QDir(cRun.user().configHome()).isEmpty());
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
