// SPDX-License-Identifier: GPL-3.0-or-later
#include "csteeredparticle.h"

#include "cangletable.h"
#include "crandom.h"
#include "mathconstants.h"

#include <algorithm>

// Starts a steered particle at the given target and a free one on a random pixel, then draws speed
// and heading. The order of the draws decides what a seed produces.
void CSteeredParticle::launch(const CFrame& _cFrame, const double& _dTx, const double& _dTy)
{
    const int w = _cFrame.m_iWidth;
    const int h = _cFrame.m_iHeight;
    const int m = std::max(w, h);
    double s;
    if (m_bSteered) {
        if (m == 0) {
            park();
            return;
        }
        m_dX = _dTx;
        m_dY = _dTy;
        s = (CRandom::rand() % m) * 0.1;
    } else {
        // Both sides are divisors here, so one empty side is enough to park.
        if (w == 0 || h == 0) {
            park();
            return;
        }
        m_dX = CRandom::rand() % w;
        m_dY = CRandom::rand() % h;
        s = (CRandom::rand() % m) * 0.1 + 10;
    }
    const double theta = ((CRandom::rand() % 10000) * 0.0002) * kPi;
    m_dVx = _cFrame.m_pCosTable->lookup(theta) * s;
    m_dVy = _cFrame.m_pSinTable->lookup(theta) * s;
    // With m = 800 the normaliser is 6400: steered launches, at most 79.9 fast, start below 1 in
    // colorValue(); free ones, at most 89.9, reach about 1.26.
    const double e = m * 0.1;
    m_dEnergyNorm = e * e;
}
