#pragma once

#include "csteeredparticle.h"

// "Dragon": steered particles are pushed away from a target that runs a
// compound course, a fast clockwise circle whose centre swings slowly from
// side to side, so the particles stream out of it.
class CParticle4 : public CSteeredParticle
{
public:
    CParticle4(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
               CSinTable* _pSinTable);

    void accelerate(const double& _dTimeStep) override;

    double getPhase1() const { return m_dPhase1; }
    double getPhase2() const { return m_dPhase2; }

protected:
    void target(double& _dTx, double& _dTy) const override;

private:
    double m_dPhase1 = 0; // slow, radians, grows by 0.02 a frame
    double m_dPhase2 = 0; // fast, radians, grows by 0.1 a frame
};
