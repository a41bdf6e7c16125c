// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Cosine and sine rounded correctly to the nearest double, the same on every
// platform. The C libraries disagree in the last bit for a few arguments, and
// one of them loses most bits next to the zeros of cos and sin; the angle
// tables must not depend on which library the build links. Works in
// double-double arithmetic: the argument is reduced by π/2 held to about 160
// bits, and the Taylor series is summed to about 106 bits before the one final
// rounding. Meant for arguments of a few turns (|x| below 2^20); slow beside
// the library functions, so for tables, not for inner loops.
class CRoundedTrig
{
public:
    static double cos(const double& _dX);
    static double sin(const double& _dX);
};
