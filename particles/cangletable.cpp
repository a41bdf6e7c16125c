// SPDX-License-Identifier: GPL-3.0-or-later
#include "cangletable.h"

#include <cmath>

CAngleTable::CAngleTable(double (*_pFunction)(double)) : m_vTable(Size)
{
    for (int i = 0; i < Size; ++i)
        m_vTable[i] = _pFunction(i * Turn / Size);
}

int CAngleTable::wideStep(const double& _dT)
{
    // Past 2^31 steps (17 days of phase growth) the 32-bit truncation would
    // overflow; fmod of the truncated value is exact and agrees with it
    // wherever both are defined.
    if (!std::isfinite(_dT))
        return 0;
    return static_cast<int>(std::fmod(std::trunc(_dT), static_cast<double>(Size)));
}

CCosTable::CCosTable() : CAngleTable([](double a) { return std::cos(a); })
{}

CSinTable::CSinTable() : CAngleTable([](double a) { return std::sin(a); })
{}
