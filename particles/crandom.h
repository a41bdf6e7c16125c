// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process's pseudo-random generator, the same on every platform: the
// linear congruential generator of the Windows C runtime, so one seed gives
// one animation everywhere. Values run from 0 to 32767. Draws happen on the
// GUI thread only; the state is process-wide, like the C runtime's.
class CRandom
{
public:
    static constexpr int Max = 32767;

    static void srand(const unsigned& _iSeed) { s_iState = _iSeed; }

    static int rand()
    {
        s_iState = s_iState * 214013u + 2531011u;
        return static_cast<int>((s_iState >> 16) & 0x7FFFu);
    }

    static unsigned state() { return s_iState; }

private:
    static inline unsigned s_iState = 1;
};
