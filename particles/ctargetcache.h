// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <limits>

// The target that a pass last computed. All particles of a system share their
// phases, so the next particle's target is almost always the same one: it is
// computed again only when the phases differ from those it was made for. The
// jet kinds have no target and leave it alone.
class CTargetCache
{
public:
    double m_dPhase1 = std::numeric_limits<double>::quiet_NaN(); // matches no phase
    double m_dPhase2 = std::numeric_limits<double>::quiet_NaN();
    double m_dTx = 0;
    double m_dTy = 0;
};
