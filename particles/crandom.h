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

// A random sequence of one system's own: for as long as the object lives,
// the process's draws come from *_pState (and are kept there), and the
// sequence that was running goes on afterwards. With nullptr nothing
// changes.
class CRandomSequence
{
public:
    explicit CRandomSequence(unsigned* _pState) : m_pState(_pState), m_iOthers(CRandom::state())
    {
        if (m_pState)
            CRandom::srand(*m_pState);
    }
    ~CRandomSequence()
    {
        if (!m_pState)
            return;
        *m_pState = CRandom::state();
        CRandom::srand(m_iOthers);
    }
    CRandomSequence(const CRandomSequence&) = delete;
    CRandomSequence& operator=(const CRandomSequence&) = delete;

private:
    unsigned* m_pState;
    unsigned m_iOthers;
};
