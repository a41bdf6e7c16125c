// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cangletable.h"
#include "csteeredparticle.h"

// "Dragon": steered particles are pushed away from a target that runs a
// compound course, a fast clockwise circle whose centre swings slowly from
// side to side, so the particles stream out of it.
class CParticle4 : public CSteeredParticle
{
public:
    CParticle4(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable);

    void accelerate(const double& _dTimeStep) override;

    double getPhase1() const { return m_dPhase1; }
    double getPhase2() const { return m_dPhase2; }

    // The push for a pass, with the image read once per slice and the target
    // shared by the particles of the slice.
    Q_ALWAYS_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame, CTargetCache& _cCache)
    {
        if (m_bSteered) {
            if (!(_cCache.m_dPhase1 == m_dPhase1 && _cCache.m_dPhase2 == m_dPhase2)) {
                targetAt(_cFrame.m_iWidth, _cFrame.m_iHeight, _cCache.m_dTx, _cCache.m_dTy);
                _cCache.m_dPhase1 = m_dPhase1;
                _cCache.m_dPhase2 = m_dPhase2;
            }
            addAcceleration((_cCache.m_dTx - m_dX) * -0.05, (_cCache.m_dTy - m_dY) * -0.05, _dTimeStep);
        }
        m_dPhase1 += 0.02;
        m_dPhase2 += 0.1;
    }

    // The relaunch for the move pass, with the image read once and the
    // target shared by the particles relaunched in one frame.
    void respawn(const CFrame& _cFrame, CTargetCache& _cCache)
    {
        if (m_bSteered && !(_cCache.m_dPhase1 == m_dPhase1 && _cCache.m_dPhase2 == m_dPhase2)) {
            targetAt(_cFrame.m_iWidth, _cFrame.m_iHeight, _cCache.m_dTx, _cCache.m_dTy);
            _cCache.m_dPhase1 = m_dPhase1;
            _cCache.m_dPhase2 = m_dPhase2;
        }
        launch(_cFrame.m_iWidth, _cFrame.m_iHeight, _cCache.m_dTx, _cCache.m_dTy);
    }
    using CSteeredParticle::respawn;

protected:
    void target(double& _dTx, double& _dTy) const override;

private:
    void targetAt(const int& _iWidth, const int& _iHeight, double& _dTx, double& _dTy) const
    {
        const double cx = _iWidth * 0.5;
        const double cy = _iHeight * 0.5;
        const double r = 0.95 * (cy > cx ? cx : cy);
        // The slow phase swings the target sideways only.
        _dTx = (cx + m_pCosTable->lookup(m_dPhase1) * r) + m_pCosTable->lookup(m_dPhase2) * r;
        _dTy = cy + m_pSinTable->lookup(m_dPhase2) * r;
    }

    double m_dPhase1 = 0; // slow, radians, grows by 0.02 a frame
    double m_dPhase2 = 0; // fast, radians, grows by 0.1 a frame
};
