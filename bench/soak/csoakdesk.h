// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class CProgramRun;
class QProcess;

// Where the soak runs the saver: a display server of its own with the saver
// on two monitors, and what the soak does to it every minute. Xorg with the
// dummy driver (CXSoakDesk) and a nested sway (CSwaySoakDesk) are its kinds.
class CSoakDesk
{
public:
    struct CFrames
    {
        int m_iWindows = 0;
        // Frames a second in each window; negative when none was counted.
        double m_dFps = -1;
    };

    virtual ~CSoakDesk() = default;

    // Starts the server and the saver (with _iParticles, 0 for the
    // program's defaults) on two monitors; false, with error(), when that
    // fails.
    virtual bool start(const int& _iParticles) = 0;
    // The server and its monitors, for the soak's first line.
    virtual QString describe() const = 0;
    virtual QProcess* saver() const = 0;
    // Counts the frames that have been reported; the soak calls it often.
    virtual void poll() = 0;
    // The saver's windows now, and the frames a second in each since the
    // last call, _dSeconds ago.
    virtual CFrames frames(const double& _dSeconds) = 0;
    virtual bool addMonitor() = 0;
    virtual bool removeMonitor() = 0;
    // Stops the server or compositor for _iMs, then lets it go on.
    virtual void stall(const int& _iMs) = 0;
    // A preview in a host window of the desk's; null where a preview cannot
    // run (Wayland has no windows of other programs to draw in).
    virtual QProcess* startPreview() = 0;
    // Removes the preview's host window.
    virtual void endPreview() = 0;
    virtual QProcess* startDialog() = 0;
    // A key, as a user ends the saver.
    virtual void key() = 0;

    QString error() const { return m_sError; }

protected:
    // Writes the particle count into the run's settings file (with the
    // other settings at their defaults); nothing for 0.
    bool writeParticles(CProgramRun& _cRun, const int& _iParticles);

    QString m_sError;
};
