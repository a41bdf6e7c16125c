// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csoakdesk.h"
#include "programrun.h"
#include "waylandsession.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <memory>

// The soak's desk on Wayland: a sway nested in a headless one
// (CWaylandSession), whose two outputs are windows of the outer one, so that
// an output added with create_output can be removed again by closing its
// window. The saver runs with WAYLAND_DEBUG=client and its frames are its
// surfaces' commits, counted from what it prints. The stall is a SIGSTOP of
// the nested sway, the saver's compositor. There is no preview: Wayland has
// no windows of other programs to draw in.
class CSwaySoakDesk : public CSoakDesk
{
public:
    bool start(const int& _iParticles) override;
    QString describe() const override;
    QProcess* saver() const override { return m_pSaver; }
    void poll() override;
    CFrames frames(const double& _dSeconds) override;
    bool addMonitor() override;
    bool removeMonitor() override;
    void stall(const int& _iMs) override;
    QProcess* startPreview() override { return nullptr; }
    void endPreview() override {}
    QProcess* startDialog() override;
    void key() override;

private:
    QStringList outputs();

    CWaylandSession m_cSession;
    std::unique_ptr<CProgramRun> m_pProgram;
    QProcess* m_pSaver = nullptr;
    qint64 m_iCompositor = 0;
    QString m_sAdded;
    // What the saver printed after its last whole line.
    QByteArray m_cPartLine;
    QMap<QByteArray, int> m_vCommits;
    QSet<QByteArray> m_vDrawing;
};
