// SPDX-License-Identifier: GPL-3.0-or-later
#include "renderline.h"

// Lays out a run as seven option names, each followed by its value as a separate entry: a width of
// 640 and a height of 480 become "--size", "640x480". The program's name is not included, so a
// caller whose parser expects it puts it in front.
QStringList renderArguments(const QSize& _cSize, const int& _iMode, const int& _iScale,
                            const int& _iParticles, const unsigned& _iSeed, const int& _iFrames,
                            const int& _iThreads)
{
    return {QStringLiteral("--size"),      QStringLiteral("%1x%2").arg(_cSize.width()).arg(_cSize.height()),
            QStringLiteral("--mode"),      QString::number(_iMode),
            QStringLiteral("--scale"),     QString::number(_iScale),
            QStringLiteral("--particles"), QString::number(_iParticles),
            QStringLiteral("--seed"),      QString::number(_iSeed),
            QStringLiteral("--frames"),    QString::number(_iFrames),
            QStringLiteral("--threads"),   QString::number(_iThreads)};
}
