#include "cparticle1.h"

#include <QImage>
#include <algorithm>

CParticle1::CParticle1(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                       CSinTable* _pSinTable)
    : CParticle(_pImage, _pColorScale, _pCosTable, _pSinTable)
{
    respawn();
}

void CParticle1::move(const double& _dTimeStep)
{
    integrate(_dTimeStep);
    // No top bound: the pull brings a particle above the image back.
    if (m_dX < 0 || m_dX > m_pImage->width() - 1 || m_dY > m_pImage->height() - 1)
        respawn();
}

void CParticle1::accelerate(const double& _dTimeStep)
{
    addAcceleration(0.0, m_pImage->height() * 0.04, _dTimeStep);
}

void CParticle1::respawn()
{
    const int w = m_pImage->width();
    const int h = m_pImage->height();
    const int m = std::max(w, h);
    if (m == 0) {
        park();
        return;
    }
    m_dX = w * 0.5;
    m_dY = h * 0.5;
    launchJet(m);
}
