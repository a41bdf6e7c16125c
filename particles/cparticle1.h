// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticle.h"

// "Fountain": every jet leaves the image centre upward and falls back under a
// pull proportional to the image height.
class CParticle1 : public CParticle
{
public:
    CParticle1(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable);

    void move(const double& _dTimeStep) override;
    void accelerate(const double& _dTimeStep) override;
    void respawn() override;

    // The pull for a pass, with the image read once per slice.
    void accelerate(const double& _dTimeStep, const CFrame& _cFrame) { pullJet(_dTimeStep, _cFrame); }
    // The relaunch for the move pass, with the image read once.
    void respawn(const CFrame& _cFrame) { launch(_cFrame.m_iWidth, _cFrame.m_iHeight); }
    using CParticle::respawn;

    // The move without its relaunch: true when the particle has left its
    // bounds and must be relaunched.
    bool advance(const double& _dTimeStep, const CFrame& _cFrame) { return advanceJet(_dTimeStep, _cFrame); }

private:
    void launch(const int& w, const int& h);
};
