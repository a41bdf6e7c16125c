// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "walkinline.h"

// The target that a pass last computed. All particles of a system share their
// phases, so the next particle's target is almost always the same one: it is
// computed again only when the phases differ from those it was made for. The
// jet kinds have no target and leave it alone.
class CTargetCache
{
public:
    // The walk makes one: a constructor of its own, forced inline, where an
    // implicit one could be emitted as a shared function.
    QUELMAR_WALK_INLINE CTargetCache()
        : m_dPhase1(__builtin_nan("")), m_dPhase2(__builtin_nan("")), m_dTx(0), m_dTy(0)
    {}

    double m_dPhase1; // NaN, the start, matches no phase
    double m_dPhase2;
    double m_dTx;
    double m_dTy;
};
