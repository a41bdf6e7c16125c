#pragma once

#include "csteeredparticle.h"

// "Rotor": steered particles are pulled towards a target that runs clockwise
// around a circle about the image centre.
class CParticle3 : public CSteeredParticle
{
public:
    CParticle3(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
               CSinTable* _pSinTable);

    void accelerate(const double& _dTimeStep) override;

    double getPhase() const { return m_dPhase; }

protected:
    void target(double& _dTx, double& _dTy) const override;

private:
    double m_dPhase = 0; // radians, grows by 0.1 a frame
};
