// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cangletable.h"
#include "csteeredparticle.h"

// "Rotor": steered particles are pulled towards a target that runs clockwise
// around a circle about the image centre.
class CParticle3 : public CSteeredParticle
{
public:
    CParticle3(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable);

    void accelerate(const double& _dTimeStep) override;

    double getPhase() const { return m_dPhase; }

    // The pull for a pass, with the image read once per slice and the target
    // shared by the particles of the slice.
    Q_ALWAYS_INLINE void accelerate(const double& _dTimeStep, const CFrame& _cFrame, CTargetCache& _cCache)
    {
        if (m_bSteered) {
            if (!(_cCache.m_dPhase1 == m_dPhase)) {
                targetAt(_cFrame.m_iWidth, _cFrame.m_iHeight, _cCache.m_dTx, _cCache.m_dTy);
                _cCache.m_dPhase1 = m_dPhase;
            }
            addAcceleration((_cCache.m_dTx - m_dX) * 0.05, (_cCache.m_dTy - m_dY) * 0.05, _dTimeStep);
        }
        m_dPhase += 0.1;
    }

    // The relaunch for the move pass, with the image read once and the
    // target shared by the particles relaunched in one frame.
    void respawn(const CFrame& _cFrame, CTargetCache& _cCache)
    {
        if (m_bSteered && !(_cCache.m_dPhase1 == m_dPhase)) {
            targetAt(_cFrame.m_iWidth, _cFrame.m_iHeight, _cCache.m_dTx, _cCache.m_dTy);
            _cCache.m_dPhase1 = m_dPhase;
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
        _dTx = cx + m_pCosTable->lookup(m_dPhase) * r;
        _dTy = cy + m_pSinTable->lookup(m_dPhase) * r;
    }

    double m_dPhase = 0; // radians, grows by 0.1 a frame
};
