// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csoakdesk.h"
#include "programrun.h"

#include <QSize>
#include <memory>

class CFrameCounter;

// The soak's desk on X11: Xorg with the dummy driver as one RandR screen,
// monitors of 640x480 (DUMMY0) and 800x600 (DUMMY1) side by side, a third
// of 640x480 (DUMMY2) that comes and goes, previews in host windows of the
// soak's own connection, frames counted with the Damage extension, and the
// stall a SIGSTOP of the server.
class CXSoakDesk : public CSoakDesk
{
public:
    CXSoakDesk();
    ~CXSoakDesk() override;

    bool start(const int& _iParticles) override;
    QString describe() const override;
    QProcess* saver() const override { return m_pSaver; }
    void poll() override;
    CFrames frames(const double& _dSeconds) override;
    bool addMonitor() override;
    bool removeMonitor() override;
    void stall(const int& _iMs) override;
    QProcess* startPreview() override;
    void endPreview() override;
    QProcess* startDialog() override;
    void key() override;

private:
    CProgramRun m_cRun;
    std::unique_ptr<CFrameCounter> m_pCounter;
    QProcess* m_pSaver = nullptr;
    quint32 m_iHost = 0;
};
