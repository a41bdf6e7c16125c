// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "programcopy.h"
#include "settings.h"
#include "wait.h"
#include "xserver.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

// Windows programs of the Windows build run under Wine on a test's own X
// server. All Wine tests share one prefix, made once per test run by the
// wine_prefix test; they run one at a time, and each stops the prefix's
// wineserver when it ends, so that the next starts one on its own display.
class CWine
{
public:
    // Sets the Wine variables for everything started through _cServer.
    explicit CWine(CXServer& _cServer);
    ~CWine();
    CWine(const CWine&) = delete;
    CWine& operator=(const CWine&) = delete;

    // A program of the Windows build.
    static QString program(const QString& _sName);
    // The Linux path of the prefix's drive C:, where installers put things.
    static QString driveC();
    // The path a Windows program sees for a Linux path (Wine's drive Z:).
    static QString windowsPath(const QString& _sPath);

    // Starts a Windows program; it is killed when the server stops.
    QProcess* start(const QString& _sProgram, const QStringList& _vArguments);
    // Runs one to its end: its exit status, -1 when it did not end in time.
    int run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput = nullptr,
            const int& _iTimeoutMs = 60000);

    CXServer& server() { return m_cServer; }

private:
    CXServer& m_cServer;
};

// A copy of the Windows build's Quelmar.scr in a folder of its own, with
// its settings file beside it.
class CScreenSaverCopy : public CProgramCopy
{
public:
    CScreenSaverCopy();
};

// The Linux process of a Windows program that runs from _sDir (Wine shows
// the program's path in its command line; the copy's folder has a name of
// its own); 0 when none runs.
qint64 wineProcessIn(const QString& _sDir);

// quelmar-winhost, the Control Panel stand-in, driven one command at a time.
class CWinHost
{
public:
    explicit CWinHost(CWine& _cWine);
    ~CWinHost();

    // Sends one command line and returns the host's answer, without the
    // command's name ("preview 1" gives "1"); empty when none came.
    QString command(const QString& _sLine, const int& _iTimeoutMs = 30000);
    // Kills the host's process as a crash would, without a word to what it started.
    void kill();

private:
    QProcess* m_pProcess;
    QByteArray m_cBuffer;
};

// True when the X server's current cursor image has any pixel that is not
// fully transparent: what a user would see of the pointer.
bool cursorIsDrawn(const QString& _sDisplay);

// What every Wine test holds for all its cases: an X server of the given
// size and Wine on it.
class CWineTest : public QObject
{
    Q_OBJECT

protected:
    explicit CWineTest(const QSize& _cScreen = QSize(1024, 768)) : m_cScreen(_cScreen) {}

    CXServer m_cServer;
    std::unique_ptr<CWine> m_pWine;

private slots:
    void initTestCase();
    void cleanupTestCase();

private:
    QSize m_cScreen;
};
