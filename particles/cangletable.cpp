#include "cangletable.h"

#include <cmath>

CAngleTable::CAngleTable(double (*_pFunction)(double))
    : m_vTable(Size)
{
    for (int i = 0; i < Size; ++i)
        m_vTable[i] = _pFunction(i * Turn / Size);
}

int CAngleTable::index(const double& _dAngle)
{
    const double t = _dAngle * Size / Turn;
    int k;
    if (t > -2147483648.0 && t < 2147483648.0) {
        k = static_cast<int>(t) % Size;
    } else if (std::isfinite(t)) {
        // Past 2^31 steps (17 days of phase growth) the 32-bit truncation would
        // overflow; fmod of the truncated value is exact and agrees with it
        // wherever both are defined.
        k = static_cast<int>(std::fmod(std::trunc(t), static_cast<double>(Size)));
    } else {
        k = 0;
    }
    return _dAngle > 0 ? k : k + (Size - 1);
}

CCosTable::CCosTable()
    : CAngleTable([](double a) { return std::cos(a); })
{
}

CSinTable::CSinTable()
    : CAngleTable([](double a) { return std::sin(a); })
{
}
