#include "cparticle4.h"

#include "cangletable.h"

#include <QImage>

CParticle4::CParticle4(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CSteeredParticle(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

void CParticle4::target(double& _dTx, double& _dTy) const
{
    const double cx = m_pImage->width() * 0.5;
    const double cy = m_pImage->height() * 0.5;
    const double r = 0.95 * (cy > cx ? cx : cy);
    // The slow phase swings the target sideways only.
    _dTx = (cx + m_pCosTable->lookup(m_dPhase1) * r) + m_pCosTable->lookup(m_dPhase2) * r;
    _dTy = cy + m_pSinTable->lookup(m_dPhase2) * r;
}

void CParticle4::accelerate(const double& _dTimeStep)
{
    if (m_bSteered) {
        double tx, ty;
        target(tx, ty);
        addAcceleration((tx - m_dX) * -0.05, (ty - m_dY) * -0.05, _dTimeStep);
    }
    m_dPhase1 += 0.02;
    m_dPhase2 += 0.1;
}
