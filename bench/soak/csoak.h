// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csoakreport.h"

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

class CFrameCounter;
class CProgramRun;
class QProcess;

// A night of the full-screen saver compressed into minutes: "quelmar /s" on
// Xorg with the dummy driver (two monitors on one RandR screen) while, every
// minute, a third monitor comes and goes, a preview and the settings dialog
// start and end beside it, and the X server stops for a few seconds and
// goes on; the saver's memory, files, threads and frame rate are sampled
// every 10 s (CSoakReport).
class CSoak
{
public:
    struct COptions
    {
        int m_iMinutes = 60;
        // 0: the program's defaults.
        int m_iParticles = 0;
        int m_iStallMs = 3000;
        QSize m_cFirst = QSize(640, 480);
        QSize m_cSecond = QSize(800, 600);
    };

    explicit CSoak(const COptions& _cOptions);
    // 0 when nothing grew and every program ended as it should, 1 when
    // something failed, 2 when the soak could not run at all.
    int run();

private:
    bool setUp(CProgramRun& _cRun);
    // Waits until _iSecond of the soak, counting frames meanwhile.
    void waitFor(const int& _iSecond, CFrameCounter& _cCounter);
    void sample(CProgramRun& _cRun, CFrameCounter& _cCounter);
    void step(CProgramRun& _cRun, const int& _iOffset);
    void problem(const QString& _sWhat);

    COptions m_cOptions;
    CSoakReport m_cReport;
    QProcess* m_pSaver = nullptr;
    QProcess* m_pPreview = nullptr;
    QProcess* m_pDialog = nullptr;
    quint32 m_iHost = 0;
    QElapsedTimer m_cClock;
    qint64 m_iLastSampleMs = 0;
    QStringList m_vProblems;
};
