#pragma once

#include "cparticle.h"

// "Ring": each jet leaves its own point of a circle around the centre; the
// points turn clockwise together as the phases advance.
class CParticle2 : public CParticle
{
public:
    CParticle2(QImage* _pImage, CColorScale* _pColorScale, CCosTable* _pCosTable,
               CSinTable* _pSinTable);

    void move(const double& _dTimeStep) override;
    void accelerate(const double& _dTimeStep) override;
    void respawn() override;

    double getPhase() const { return m_dPhase; }

private:
    double m_dPhase; // radians, grows by 0.05 a frame
};
