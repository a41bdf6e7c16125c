// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>
#include <QStringList>

// quelmar-render's options for one run, as a user types them, for the tests
// that run the tool or parse its command line.
QStringList renderArguments(const QSize& _cSize, const int& _iMode, const int& _iScale,
                            const int& _iParticles, const unsigned& _iSeed, const int& _iFrames,
                            const int& _iThreads);
