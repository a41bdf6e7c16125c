// SPDX-License-Identifier: GPL-3.0-or-later
#include "croundedtrig.h"

#include <cmath>

namespace {

// An unevaluated sum hi + lo with |lo| at most half an ulp of hi.
struct CDouble2
{
    double hi;
    double lo;
};

// Error-free transformations: the results are exact, whatever the rounding
// of the single operations (round to nearest, no fused multiply-add).
CDouble2 twoSum(const double& _dA, const double& _dB)
{
    const double s = _dA + _dB;
    const double b = s - _dA;
    return {s, (_dA - (s - b)) + (_dB - b)};
}

CDouble2 quickTwoSum(const double& _dA, const double& _dB)
{
    const double s = _dA + _dB;
    return {s, _dB - (s - _dA)};
}

CDouble2 split(const double& _dA)
{
    const double t = 134217729.0 * _dA; // 2^27 + 1
    const double hi = t - (t - _dA);
    return {hi, _dA - hi};
}

CDouble2 twoProd(const double& _dA, const double& _dB)
{
    const double p = _dA * _dB;
    const CDouble2 a = split(_dA);
    const CDouble2 b = split(_dB);
    return {p, ((a.hi * b.hi - p) + a.hi * b.lo + a.lo * b.hi) + a.lo * b.lo};
}

CDouble2 add(const CDouble2& _cA, const CDouble2& _cB)
{
    const CDouble2 s = twoSum(_cA.hi, _cB.hi);
    const CDouble2 t = twoSum(_cA.lo, _cB.lo);
    CDouble2 r = quickTwoSum(s.hi, s.lo + t.hi);
    return quickTwoSum(r.hi, r.lo + t.lo);
}

CDouble2 neg(const CDouble2& _cA)
{
    return {-_cA.hi, -_cA.lo};
}

CDouble2 mul(const CDouble2& _cA, const CDouble2& _cB)
{
    const CDouble2 p = twoProd(_cA.hi, _cB.hi);
    return quickTwoSum(p.hi, p.lo + (_cA.hi * _cB.lo + _cA.lo * _cB.hi));
}

CDouble2 div(const CDouble2& _cA, const double& _dB)
{
    const double q1 = _cA.hi / _dB;
    const CDouble2 p1 = twoProd(q1, _dB);
    const CDouble2 r1 = add(_cA, neg(p1));
    const double q2 = r1.hi / _dB;
    const CDouble2 p2 = twoProd(q2, _dB);
    const CDouble2 r2 = add(r1, neg(p2));
    const double q3 = r2.hi / _dB;
    return add(quickTwoSum(q1, q2), {q3, 0.0});
}

// π/2 as the sum of three doubles, 159 bits.
constexpr double kPiOver2[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

// x − k·π/2 for the nearest k, with k. The big cancellation happens in the
// first, exact step (x and k·π/2 are within a factor of two), so the
// remainder keeps its 106 bits even next to a multiple of π/2.
CDouble2 reduce(const double& _dX, long long& _iK)
{
    const double k = std::nearbyint(_dX / kPiOver2[0]);
    _iK = static_cast<long long>(k);
    const CDouble2 p0 = twoProd(k, kPiOver2[0]);
    const CDouble2 p1 = twoProd(k, kPiOver2[1]);
    const double p2 = k * kPiOver2[2];
    CDouble2 r = twoSum(_dX, -p0.hi);
    r = add(r, {-p0.lo, 0.0});
    r = add(r, neg(p1));
    return add(r, {-p2, 0.0});
}

// The Taylor series of sin (_iFirst 1) or cos (_iFirst 0) at |r| <= π/4,
// summed from the smallest term up, until the terms fall below 2^-120.
CDouble2 series(const CDouble2& _cR, const int& _iFirst)
{
    constexpr int kTerms = 30;
    const CDouble2 r2 = mul(_cR, _cR);
    // The terms r^n/n! for n = _iFirst, _iFirst + 2, ...
    CDouble2 aTerms[kTerms];
    CDouble2 t = _iFirst == 1 ? _cR : CDouble2{1.0, 0.0};
    int n = _iFirst;
    int iCount = 0;
    while (iCount < kTerms) {
        aTerms[iCount++] = t;
        if (std::fabs(t.hi) < 0x1p-120)
            break;
        t = div(div(mul(t, r2), static_cast<double>(n + 1)), static_cast<double>(n + 2));
        n += 2;
    }
    CDouble2 s = {0.0, 0.0};
    for (int i = iCount - 1; i >= 0; --i)
        s = add(s, i % 2 == 0 ? aTerms[i] : neg(aTerms[i]));
    return s;
}

// sin (_iShift 0) or cos (_iShift 1) of x: cos x = sin(x + π/2).
double evaluate(const double& _dX, const int& _iShift)
{
    long long k = 0;
    const CDouble2 r = reduce(_dX, k);
    const int q = static_cast<int>(((k + _iShift) % 4 + 4) % 4);
    // sin(r + qπ/2): sin r, cos r, −sin r, −cos r.
    const CDouble2 v = series(r, q % 2 == 0 ? 1 : 0);
    // hi is hi + lo rounded to the nearest double.
    const CDouble2 w = twoSum(v.hi, v.lo);
    return q >= 2 ? -w.hi : w.hi;
}

} // namespace

double CRoundedTrig::cos(const double& _dX)
{
    return evaluate(_dX, 1);
}

double CRoundedTrig::sin(const double& _dX)
{
    return evaluate(_dX, 0);
}
