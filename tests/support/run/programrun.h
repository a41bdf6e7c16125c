// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "childprocess.h"
#include "programcopy.h"
#include "testuser.h"
#include "xserver.h"
#include "xwindows.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>
#include <vector>

// Who a program runs as: the test's own user, with a home folder of the
// run's, or a user without privileges (CTestUser).
enum class EUser
{
    Own,
    Unprivileged
};

// Where the program lies: a folder of its own that its user owns (the
// settings file beside it), or installed as <folder>/usr/bin/quelmar in
// folders only root may write (the settings in the user's configuration).
enum class ELayout
{
    Portable,
    Installed
};

// One program run in a test: the program's copy, the settings file the test
// writes for it, the user it runs as, the server it shows on (an X server of
// its own, or a Wayland session's environment), and every process started
// through it, all ended when the run dies, also when the test fails
// half-way. Nothing it starts sees the machine's own settings.
class CProgramRun
{
public:
    explicit CProgramRun(const EUser& _eUser = EUser::Own, const ELayout& _eLayout = ELayout::Portable);
    // As a Wayland session's user, with its clients' environment; portable.
    CProgramRun(const CTestUser& _cUser, const QProcessEnvironment& _cDisplay);
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    bool isValid() const { return m_sError.isEmpty(); }
    // What went wrong, with the X server's log when it ran.
    QString error() const;

    // The X server, started by the test (startXvfb(), startXorgDummy()...),
    // and the test's own connection to it, made on first use.
    CXServer& server() { return m_cServer; }
    const CXServer& server() const { return m_cServer; }
    CXWindows& windows();

    // The program, its folder and its user.
    QString path() const { return m_sProgram; }
    QString dir() const;
    EUser userKind() const { return m_eUser; }
    // The unprivileged user (EUser::Unprivileged only).
    const CTestUser& user() const { return *m_pUser; }
    // Makes _sPath (a file or folder the test made) the user's own or, with
    // _bOwn false, one he may read but not write.
    bool share(const QString& _sPath, const bool& _bOwn) const;
    // The user's home (of the run's own, for EUser::Own), and the test's
    // own user's home of the run.
    QString home() const { return homeOf(m_eUser); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString homeOf(const EUser& _eUser) const;

    // Replaces the program with the Debian package's quelmar, unpacked with
    // dpkg -x where the copy was installed (ELayout::Installed).
    bool installPackage(const QString& _sDeb);

    // The file the program reads (beside it or in the user's configuration;
    // for _eUser, in his), and the one beside it.
    QString settingsPath() const { return settingsPathOf(m_eUser); }
    QString settingsPathOf(const EUser& _eUser) const;
    QString besidePath() const;
    // Sets these keys, through QSettings, or puts these bytes in the
    // settings file (_sFile, by default settingsPath()); the file is the
    // user's own. Either takes the state changes() compares with.
    bool writeSettings(const QVariantMap& _vValues, const QString& _sFile = QString());
    bool writeSettingsFile(const QByteArray& _cContent, const QString& _sFile = QString());
    // A key as the settings file's text holds it; empty when absent.
    QString setting(const QString& _sKey) const;
    // Takes the state of the settings file, the program's folder and the
    // user's configuration folder.
    void keepState();
    // What changed there since; empty when nothing did.
    QString changes() const;

    // What programs started through the run see: the server's (or the
    // session's) environment and the user's own folders.
    QProcessEnvironment environment() const { return environmentOf(m_eUser); }
    QProcessEnvironment environmentOf(const EUser& _eUser) const;
    // Starts the program (or _sProgram) as the user (or _eUser), with
    // environment() when _cEnvironment is empty; it ends with the run.
    QProcess* start(const QStringList& _vArguments, const QProcessEnvironment& _cEnvironment = {});
    QProcess* startProgram(const QString& _sProgram, const QStringList& _vArguments,
                           const QProcessEnvironment& _cEnvironment = {});
    QProcess* startAs(const EUser& _eUser, const QString& _sProgram, const QStringList& _vArguments,
                      const QProcessEnvironment& _cEnvironment = {});
    // Runs _sProgram as the user and waits; its exit status, -1 when it
    // could not run or did not end within _iMs.
    int run(const QString& _sProgram, const QStringList& _vArguments, const int& _iMs = 20000);

private:
    void place();
    void fail(const QString& _sError);

    EUser m_eUser;
    ELayout m_eLayout;
    const CTestUser* m_pUser = nullptr; // its own or a session's
    std::unique_ptr<CTestUser> m_pOwnUser;
    QTemporaryDir m_cOwnHome;
    std::unique_ptr<CProgramCopy> m_pCopy; // the portable layout's
    QTemporaryDir m_cRoot;                 // the installed layout's
    QString m_sProgram;
    CXServer m_cServer;
    std::unique_ptr<CXWindows> m_pWindows;
    QProcessEnvironment m_cSession; // a session's; else the server's is used
    std::vector<std::unique_ptr<QProcess>> m_vProcesses;
    QByteArray m_cSettings;
    QStringList m_vFolder;
    QStringList m_vConfig;
    QString m_sError;
};
