// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

// A function of the angle over one turn in 3600 steps of a tenth of a degree,
// looked up by an angle in radians. The turn is the constant 6.28318530718,
// a little more than 2π, in the table and in the lookup alike.
//
// The lookup truncates toward zero, so a zero or negative angle takes the
// entry one step below the one a positive angle of the same fraction would:
// angle 0 gives entry 3599, not entry 0.
//
// The entries are the same bits on every platform: rounded correctly, not
// taken from the C library, but for a few that keep the value the saver has
// always drawn with (see cangletable.cpp). They are computed once per process.
class CAngleTable
{
public:
    static constexpr int Size = 3600;
    static constexpr double Turn = 6.28318530718;

    // The entry a lookup of this angle reads, 0 to 3599 for every angle.
    static int index(const double& _dAngle)
    {
        const double t = _dAngle * Size / Turn;
        const int k = (t > -2147483648.0 && t < 2147483648.0) ? static_cast<int>(t) % Size : wideStep(t);
        return _dAngle > 0 ? k : k + (Size - 1);
    }

    double lookup(const double& _dAngle) const { return m_vTable.at(index(_dAngle)); }
    double entry(const int& _iIndex) const { return m_vTable.at(_iIndex); }

protected:
    explicit CAngleTable(const std::vector<double>& _vTable);

private:
    // The step modulo a turn where it does not fit 32 bits.
    static int wideStep(const double& _dT);

    std::vector<double> m_vTable;
};

class CCosTable : public CAngleTable
{
public:
    CCosTable();
};

class CSinTable : public CAngleTable
{
public:
    CSinTable();
};
