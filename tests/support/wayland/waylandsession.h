// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "childprocess.h"
#include "testuser.h"

#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

// A private headless Wayland compositor for one test, and the programs a test
// runs on it, all as the unprivileged test user (sway refuses root): sway
// with two outputs (640x480 at the origin, HEADLESS-1, and 480x360 beside it,
// HEADLESS-2; a third, 320x240, once created) on the pixman renderer, or
// weston's headless backend, which has no layer-shell. Everything started
// through it ends when the object dies, also when the test fails half-way.
class CWaylandSession
{
public:
    CWaylandSession() = default;
    ~CWaylandSession();
    CWaylandSession(const CWaylandSession&) = delete;
    CWaylandSession& operator=(const CWaylandSession&) = delete;

    bool startSway();
    // Another sway as a client of this one, with its two outputs as windows
    // here: closing such a window removes an output, which the headless
    // backend cannot do. Its environment replaces this one's.
    bool startNestedSway();
    bool startWeston(const QSize& _cSize);

    const CTestUser& user() const { return m_cUser; }
    // The output names and their places on the desktop, for sway.
    static QRect outputRect(const QString& _sOutput);
    // The colour each sway output shows where no window covers it.
    static QRgb background(const QString& _sOutput);

    // What a client of the compositor sees, as in a Wayland-only session:
    // XDG_SESSION_TYPE=wayland, WAYLAND_DISPLAY, no DISPLAY, QT_QPA_PLATFORM
    // unset, the user's own folders.
    QProcessEnvironment environment() const { return m_cClient; }

    // Starts _sProgram as the user; it is ended when the session stops.
    QProcess* start(const QString& _sProgram, const QStringList& _vArguments,
                    const QProcessEnvironment& _cEnvironment = QProcessEnvironment());
    // Runs _sProgram as the user and waits; its exit status, -1 when it could
    // not run or did not end in time. Its standard output goes to _pOutput.
    int run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput = nullptr,
            const int& _iTimeoutMs = 10000);
    int swaymsg(const QStringList& _vArguments, QByteArray* _pOutput = nullptr);
    // Stops (SIGSTOP) or continues (SIGCONT) the compositor, the last one
    // started: a stalled compositor, which sends no frame callbacks meanwhile.
    bool setCompositorStopped(const bool& _bStopped);
    // Closes the nested sway's output _sOutput ("WL-2"), a window of the outer one.
    int closeNestedOutput(const QString& _sOutput);
    // Steps for the test's one pointer device (quelmar-vpointer, started by
    // the first call and kept): "move DX DY", "button", "wheel", "wait MS",
    // several on one line. True when the device sent them.
    bool pointer(const QString& _sSteps);
    // A screenshot: one output, or every one when empty; with the pointer
    // drawn when _bCursor. Null when it failed.
    QImage grab(const QString& _sOutput = QString(), const bool& _bCursor = false);
    // A screenshot of weston's whole desktop.
    QImage grabWeston();
    // The compositor's log, for a failure message.
    QString log() const;
    QString error() const { return m_sError; }

private:
    // The user's runtime folder, and the files the user needs copied.
    bool prepare();
    QString swayConfig() const;
    bool startCompositor(const QString& _sProgram, const QStringList& _vArguments,
                         const QProcessEnvironment& _cEnvironment, const QString& _sLog);
    bool waitSocket(const QString& _sLog);

    CTestUser m_cUser;
    QString m_sRuntime;
    QString m_sPointer;
    QProcessEnvironment m_cClient;
    QProcessEnvironment m_cOuter; // the outer sway's, with a nested one
    QList<QProcess*> m_vCompositors;
    QList<QProcess*> m_vChildren;
    QProcess* m_pPointer = nullptr;
    QString m_sLog;
    QString m_sError;
    int m_iShot = 0;
};
