// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>

// The frame quelmar-render makes of these options, computed in the test's
// own process on one thread: what a saver started from the same seed shows
// after as many frames. RGB32; null when it cannot be made.
QImage renderedFrame(const QSize& _cSize, const int& _iMode, const int& _iScale, const int& _iParticles,
                     const unsigned& _iSeed, const int& _iFrames);
