// SPDX-License-Identifier: GPL-3.0-or-later
// The walk built with AVX2 (CMakeLists.txt gives this file -mavx2, never
// -mfma: the same operations in the same order). CPopulation calls it only
// on a processor that has AVX2.

#include "cpopulationwalk.h"

const CWalkFunction* avx2Walks()
{
    return kWalks;
}
