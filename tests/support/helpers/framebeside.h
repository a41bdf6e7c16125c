// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlesystem.h"
#include "qtsystem.h"

// The saver's widget shown in a window, and a particle system of the same
// mode, count and seed stepped beside it on a random sequence of its own:
// after a number of frames the window stops, and the reference's image is
// what the window must show. Built once the window has its final size, so
// that no resize relaunches the window's particles alone.
class CFrameBeside
{
public:
    // The window, with its clock to stop.
    class CWindow : public QtSystem
    {
    public:
        CWindow() : QtSystem(nullptr) {}
        using QtWidget::stopTimer;
    };

    CFrameBeside(CWindow& _rWindow, const int& _iMode, const int& _iParticles, const int& _iFrames);

    // Waits for the frames; false when they do not come within a minute.
    bool wait();
    int frames() const { return m_iFrames; }
    // Frames that gave the screen less than the whole window.
    int partial() const { return m_iPartial; }
    const QImage& frame() const { return *m_cReference.getImage(); }

private:
    CWindow& m_rWindow;
    CParticleSystem m_cReference;
    unsigned m_iReference;
    int m_iWanted;
    int m_iFrames = 0;
    int m_iPartial = 0;
};
