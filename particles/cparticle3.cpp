#include "cparticle3.h"

#include "cangletable.h"

#include <QImage>

CParticle3::CParticle3(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CSteeredParticle(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

void CParticle3::target(double& _dTx, double& _dTy) const
{
    const double cx = m_pImage->width() * 0.5;
    const double cy = m_pImage->height() * 0.5;
    const double r = 0.95 * (cy > cx ? cx : cy);
    _dTx = cx + m_pCosTable->lookup(m_dPhase) * r;
    _dTy = cy + m_pSinTable->lookup(m_dPhase) * r;
}

void CParticle3::accelerate(const double& _dTimeStep)
{
    if (m_bSteered) {
        double tx, ty;
        target(tx, ty);
        addAcceleration((tx - m_dX) * 0.05, (ty - m_dY) * 0.05, _dTimeStep);
    }
    m_dPhase += 0.1;
}
