// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "csoakreport.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

class CSoakDesk;
class QProcess;

// A night of the full-screen saver compressed into minutes: "quelmar /s" on
// a display server of its own (CSoakDesk) while, every minute, a third
// monitor comes and goes, a preview and the settings dialog start and end
// beside it, and the server or compositor stops for a few seconds and goes
// on; the saver's memory, files, threads and frame rate are sampled every
// 10 s (CSoakReport).
class CSoak
{
public:
    struct COptions
    {
        int m_iMinutes = 60;
        // 0: the program's defaults.
        int m_iParticles = 0;
        int m_iStallMs = 3000;
    };

    CSoak(CSoakDesk& _cDesk, const COptions& _cOptions);
    // 0 when nothing grew and every program started and ended as it should,
    // 1 when something failed, 2 when the soak could not run at all.
    int run();

private:
    // Waits until _iSecond of the soak, counting frames meanwhile.
    void waitFor(const int& _iSecond);
    void sample();
    void addMonitor();
    void removeMonitor();
    void startPreview();
    void startDialog();
    void endDialog();
    void problem(const QString& _sWhat);

    CSoakDesk& m_cDesk;
    COptions m_cOptions;
    CSoakReport m_cReport;
    QProcess* m_pSaver = nullptr;
    QProcess* m_pPreview = nullptr;
    QProcess* m_pDialog = nullptr;
    QElapsedTimer m_cClock;
    qint64 m_iLastSampleMs = 0;
    QStringList m_vProblems;
};
