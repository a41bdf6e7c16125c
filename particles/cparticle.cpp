#include "cparticle.h"

#include "cangletable.h"
#include "ccolorscale.h"
#include "crandom.h"
#include "mathconstants.h"

#include <QImage>

CParticle::CParticle(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
                     CSinTable* _pSinTable)
    : m_pColorScale(_pColorScale), m_pCosTable(_pCosTable), m_pSinTable(_pSinTable),
      m_pImage(_pImage)
{
}

CParticle::~CParticle() = default;

void CParticle::plot()
{
    // Compared as doubles, these tests are exactly "truncated index within
    // 0 .. size-1", without converting a value that does not fit an int.
    if (!(m_dY > -1.0 && m_dY < m_pImage->height()))
        return;
    // constScanLine: scanLine() would detach, which touches a shared counter
    // from every worker. The image is never shared while a pass runs.
    QRgb* const pRow = reinterpret_cast<QRgb*>(
        const_cast<uchar*>(static_cast<const QImage*>(m_pImage)->constScanLine(static_cast<int>(m_dY))));
    if (!(m_dX > -1.0 && m_dX < m_pImage->width()))
        return;
    const double dValue = (m_dVx * m_dVx + m_dVy * m_dVy) / m_dEnergyNorm;
    // Workers of other slices may hit the same pixel; either colour may win.
    __atomic_store_n(pRow + static_cast<int>(m_dX), m_pColorScale->color(dValue), __ATOMIC_RELAXED);
}

void CParticle::integrate(const double& _dTimeStep)
{
    m_dX = _dTimeStep * m_dVx + m_dX;
    m_dY = _dTimeStep * m_dVy + m_dY;
}

void CParticle::addAcceleration(const double& _dAx, const double& _dAy, const double& _dTimeStep)
{
    m_dVx = _dTimeStep * _dAx + m_dVx;
    m_dVy = _dTimeStep * _dAy + m_dVy;
}

void CParticle::setState(const double& _dX, const double& _dY, const double& _dVx, const double& _dVy)
{
    m_dX = _dX;
    m_dY = _dY;
    m_dVx = _dVx;
    m_dVy = _dVy;
}

void CParticle::launchJet(const int& _iMax)
{
    const double s = (CRandom::rand() % _iMax) * 0.075;
    const double theta = ((CRandom::rand() % 10000) * -0.0001) * kPi;
    m_dVx = m_pCosTable->lookup(theta) * s;
    m_dVy = m_pSinTable->lookup(theta) * (2 * s);
    const double e = _iMax * 0.075;
    m_dEnergyNorm = e * e * 3;
}

void CParticle::park()
{
    m_dX = 0;
    m_dY = 0;
    m_dVx = 0;
    m_dVy = 0;
    m_dEnergyNorm = 1;
}
