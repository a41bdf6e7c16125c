// SPDX-License-Identifier: GPL-3.0-or-later
#include "framebeside.h"

#include "crandom.h"

#include <QTest>

// Steps a reference particle system once for each drawEvent of the window until the wanted number
// of frames is reached. Both use the one global CRandom, so the handler saves the window's state,
// puts in the reference's for its step, and then restores the window's. wait() runs the event loop
// in which this happens.
CFrameBeside::CFrameBeside(CWindow& _rWindow, const int& _iMode, const int& _iParticles, const int& _iFrames)
    : m_rWindow(_rWindow), m_cReference(_rWindow.size()), m_iWanted(_iFrames)
{
    m_cReference.setThreads(1);
    _rWindow.setMode(_iMode);
    m_cReference.setMode(_iMode);
    CRandom::srand(7);
    _rWindow.setParticle(_iParticles);
    CRandom::srand(7);
    m_cReference.setParticle(_iParticles);
    // The reference's own place in the sequence from here on; the window goes on from the same
    // state, still set in CRandom.
    m_iReference = CRandom::state();
    QObject::connect(&_rWindow, &QtWidget::drawEvent, [this] {
        m_iPartial += m_rWindow.changed() != QRegion(m_rWindow.rect());
        const unsigned iWindow = CRandom::state();
        CRandom::srand(m_iReference);
        m_cReference.step();
        m_iReference = CRandom::state();
        CRandom::srand(iWindow);
        if (++m_iFrames == m_iWanted)
            m_rWindow.stopTimer();
    });
}

bool CFrameBeside::wait()
{
    return QTest::qWaitFor([&] { return m_iFrames >= m_iWanted; }, 60000);
}
