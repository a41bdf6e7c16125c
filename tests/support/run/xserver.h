// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "childprocess.h"
// What a program run on the server needs besides (the benchmark saver-cpu
// takes it from here).
#include "programcopy.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private X server for one test: started on a display number it picks for
// itself, stopped (with everything started through it) when the object dies,
// also when the test fails half-way.
class CXServer
{
public:
    CXServer();
    ~CXServer();
    CXServer(const CXServer&) = delete;
    CXServer& operator=(const CXServer&) = delete;

    // Xvfb with one screen.
    bool startXvfb(const QSize& _cSize = QSize(1024, 768));
    // Xorg with the dummy video driver (needs root): _iMonitors monitors of
    // _cSize each, side by side from left to right in one Xinerama desktop,
    // so that Qt sees one screen per monitor. Xvfb cannot place its heads
    // side by side.
    bool startXorgDummy(const int& _iMonitors = 2, const QSize& _cSize = QSize(640, 480));
    // Xorg with the dummy video driver (needs root) as one RandR screen:
    // the output DUMMY0 shows a monitor of _cSize at the origin, the outputs
    // DUMMY1 to DUMMY3 are connected but off (DUMMY4 to DUMMY15 are not
    // connected), and the screen can grow to _cVirtual, so
    // that monitors can be added, resized, moved and removed while it runs
    // (xrandr(), see randrMonitor()).
    bool startXorgRandr(const QSize& _cSize = QSize(640, 480), const QSize& _cVirtual = QSize(2048, 1536));
    // "xrandr ARGS" on this display; true when it succeeded.
    bool xrandr(const QStringList& _vArguments) const;
    // Turns output DUMMY<_iOutput> on with a monitor of _cSize at _cPosition
    // (resizing or moving it when it is on already), or off for an empty size.
    bool randrMonitor(const int& _iOutput, const QSize& _cSize, const QPoint& _cPosition = QPoint()) const;

    bool isRunning() const { return !m_sDisplay.isEmpty(); }
    QString display() const { return m_sDisplay; } // ":N"
    // The server's process (for its CPU time), 0 when none runs.
    qint64 serverPid() const { return m_cServer.processId(); }
    // The test's environment with DISPLAY set and Qt on its xcb platform,
    // without OpenGL (QT_XCB_GL_INTEGRATION=none): the programs draw without
    // it, and the machine's GL driver must not decide whether a test passes.
    QProcessEnvironment environment() const;

    // Runs a command on this display and returns its exit status (-1 when it
    // could not run); its standard output goes to _pOutput when given.
    int run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput = nullptr,
            int _iTimeoutMs = 10000) const;
    // xdotool with the given arguments.
    int xdotool(const QStringList& _vArguments) const;
    // The whole root window, or of the window with the given id.
    QImage grab(const QString& _sWindow = QStringLiteral("root")) const;
    // The ids of the process's visible windows, oldest first.
    QStringList visibleWindows(const qint64& _iPid) const;
    // A window's place on the screen and its size; null when it is unknown.
    QRect geometry(const QString& _sWindow) const;

    // Starts a program on this display; it is killed when the server stops.
    QProcess* start(const QString& _sProgram, const QStringList& _vArguments,
                    const QString& _sWorkingDir = QString());

    // The server's own log, for a failure message.
    QString log() const;

protected:
    bool launch(const QString& _sProgram, const QStringList& _vArguments);
    bool launchXorg(const QString& _sConfig);

    QTemporaryDir m_cDir;
    CChildProcess m_cServer;
    QString m_sDisplay;
    QList<QProcess*> m_vChildren;
};
