// SPDX-License-Identifier: GPL-3.0-or-later
#include "cangletable.h"

#include "croundedtrig.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

using CKept = std::pair<int, double>; // an entry's index and value

// The saver's tables were first filled by glibc's cos and sin (its variant
// for processors with FMA), which is one ulp off the correctly rounded value
// at these eight entries. They keep those values so that every animation
// stays as it was. The C library itself is no longer asked: MinGW's differs
// at other entries (by far more next to the zeros), and so does glibc's
// variant for processors without FMA.
const std::initializer_list<CKept> kCosKept = {
    {501, 0x1.486c160b3dbe4p-1},
    {3495, 0x1.f76d2fef3cedep-1},
};
const std::initializer_list<CKept> kSinKept = {
    {160, 0x1.1a40add328f68p-2},   {1073, 0x1.e8d66852bbfdcp-1},  {1644, 0x1.135fb7ab26e1cp-2},
    {2003, -0x1.634319754c4ccp-2}, {3306, -0x1.f6af793d0978ep-2}, {3473, -0x1.c23eba0ebf7cp-3},
};

std::vector<double> fill(double (*_pFunction)(const double&), const std::initializer_list<CKept>& _vKept)
{
    std::vector<double> vTable(CAngleTable::Size);
    for (int i = 0; i < CAngleTable::Size; ++i)
        vTable[i] = _pFunction(i * CAngleTable::Turn / CAngleTable::Size);
    for (const CKept& cKept : _vKept)
        vTable.at(cKept.first) = cKept.second;
    return vTable;
}

const std::vector<double>& cosValues()
{
    static const std::vector<double> vTable = fill(&CRoundedTrig::cos, kCosKept);
    return vTable;
}

const std::vector<double>& sinValues()
{
    static const std::vector<double> vTable = fill(&CRoundedTrig::sin, kSinKept);
    return vTable;
}

} // namespace

CAngleTable::CAngleTable(const std::vector<double>& _vTable) : m_vTable(_vTable)
{}

int CAngleTable::wideStep(const double& _dT)
{
    // Past 2^31 steps (17 days of phase growth) the 32-bit truncation would
    // overflow; fmod of the truncated value is exact and agrees with it
    // wherever both are defined.
    if (!std::isfinite(_dT))
        return 0;
    return static_cast<int>(std::fmod(std::trunc(_dT), static_cast<double>(Size)));
}

CCosTable::CCosTable() : CAngleTable(cosValues())
{}

CSinTable::CSinTable() : CAngleTable(sinValues())
{}
