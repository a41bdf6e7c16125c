#include "csteeredparticle.h"

#include "cangletable.h"
#include "crandom.h"
#include "mathconstants.h"

#include <QImage>
#include <algorithm>

void CSteeredParticle::move(const double& _dTimeStep)
{
    integrate(_dTimeStep);
    const int w = m_pImage->width();
    const int h = m_pImage->height();
    if (m_dX < 0 || m_dX > w || m_dY < 0 || m_dY > h) {
        m_bSteered = true;
        respawn();
    }
}

void CSteeredParticle::respawn()
{
    const int w = m_pImage->width();
    const int h = m_pImage->height();
    const int m = std::max(w, h);
    double s;
    if (m_bSteered) {
        if (m == 0) {
            park();
            return;
        }
        target(m_dX, m_dY);
        s = (CRandom::rand() % m) * 0.1;
    } else {
        if (w == 0 || h == 0) {
            park();
            return;
        }
        m_dX = CRandom::rand() % w;
        m_dY = CRandom::rand() % h;
        s = (CRandom::rand() % m) * 0.1 + 10;
    }
    const double theta = ((CRandom::rand() % 10000) * 0.0002) * kPi;
    m_dVx = m_pCosTable->lookup(theta) * s;
    m_dVy = m_pSinTable->lookup(theta) * s;
    const double e = m * 0.1;
    m_dEnergyNorm = e * e;
}
