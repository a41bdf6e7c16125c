// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticle.h"

// "Ring": each jet leaves its own point of a circle around the centre; the
// points turn clockwise together as the phases advance.
class CParticle2 : public CParticle
{
public:
    CParticle2(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable);

    void move(const double& _dTimeStep) override;
    void accelerate(const double& _dTimeStep) override;
    void respawn() override;

    double getPhase() const { return m_dPhase; }

    // The pull for a pass, with the image read once per slice.
    void accelerate(const double& _dTimeStep, const CFrame& _cFrame)
    {
        pullJet(_dTimeStep, _cFrame);
        m_dPhase += 0.05;
    }
    // The relaunch for the move pass, with the image read once.
    void respawn(const CFrame& _cFrame) { launch(_cFrame.m_iWidth, _cFrame.m_iHeight); }
    using CParticle::respawn;

    // The move without its relaunch: true when the particle must be relaunched.
    bool advance(const double& _dTimeStep, const CFrame& _cFrame) { return advanceJet(_dTimeStep, _cFrame); }

private:
    void launch(const int& w, const int& h);

    double m_dPhase; // radians, grows by 0.05 a frame
};
