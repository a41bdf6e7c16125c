#pragma once

#include "cparticle.h"

// "Fountain": every jet leaves the image centre upward and falls back under a
// pull proportional to the image height.
class CParticle1 : public CParticle
{
public:
    CParticle1(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
               CSinTable* _pSinTable);

    void move(const double& _dTimeStep) override;
    void accelerate(const double& _dTimeStep) override;
    void respawn() override;
};
