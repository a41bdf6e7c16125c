// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xserver.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>

// Windows programs of the Windows build run under Wine on a test's own X
// server. All Wine tests share one prefix, made once per test run by the
// wine_prefix test; they run one at a time, and each stops the prefix's
// wineserver when it ends, so that the next starts one on its own display.
// Reads a key of a settings file as QSettings does.
inline QVariant readKey(const QString& _sPath, const QString& _sKey)
{
    return QSettings(_sPath, QSettings::IniFormat).value(_sKey);
}

// Waits, with the event loop running, until _fCondition holds or _iMs pass.
template <class TCondition> bool waitUntil(TCondition _fCondition, const int& _iMs)
{
    QDeadlineTimer cDeadline(_iMs);
    while (!_fCondition()) {
        if (cDeadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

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

// quelmar-winhost, the Control Panel stand-in, driven one command at a time.
class CWinHost
{
public:
    explicit CWinHost(CWine& _cWine);
    ~CWinHost();

    // Sends one command line and returns the host's answer, without the
    // command's name ("preview 1" gives "1"); empty when none came.
    QString command(const QString& _sLine, const int& _iTimeoutMs = 30000);

private:
    QProcess* m_pProcess;
    QByteArray m_cBuffer;
};

// True when the X server's current cursor image has any pixel that is not
// fully transparent: what a user would see of the pointer.
bool cursorIsDrawn(const QString& _sDisplay);
