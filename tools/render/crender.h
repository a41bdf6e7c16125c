// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crenderoptions.h"

#include <QString>
#include <memory>

class QIODevice;
class CParticleSystem;

// One still: a particle system of the asked size with no settings file,
// seeded, populated once and stepped frame by frame without an event loop,
// then the image (and the particles, when asked) written to disk. A regular
// file is written whole or not at all; a link is written through to its
// target and stays a link; a device or FIFO is written into, never replaced.
class CRender
{
public:
    // Where an output goes.
    struct CTarget
    {
        QString m_sPath;        // as given; empty for no output
        QString m_sFile;        // the regular file replaced: the path, or what its link leads to
        bool m_bDirect = false; // a device or FIFO (or a link to one): written into
    };

    explicit CRender(const CRenderOptions& _cOptions);
    ~CRender();
    CRender(const CRender&) = delete;
    CRender& operator=(const CRender&) = delete;

    // Writes the header "x,y,vx,vy" and one line per particle in list order,
    // 17 significant digits in the C locale, whatever the process locale.
    static bool writeState(const CParticleSystem& _cSystem, QIODevice& _cDevice);

    // Builds the population and runs the frames; false with error() when the
    // image cannot be allocated.
    bool simulate();
    // Writes the image and the state file; false with error() on failure,
    // leaving no file of this run behind.
    bool write();
    // False with error() when an output cannot be written: its folder does
    // not exist, it is a folder or a link to nothing, or --out and --state
    // are one file (by the file they lead to, links and all).
    bool checkTargets();
    // checkTargets(), simulate() and write(): 0 on success, 2 after printing error() on stderr.
    int run();

    CParticleSystem* system() const { return m_pSystem.get(); }
    QString error() const { return m_sError; }
    // Prints a line on stderr every few seconds while frames run.
    void setProgress(const bool& _bProgress) { m_bProgress = _bProgress; }

private:
    bool fail(const QString& _sError);
    bool resolve(const QString& _sPath, CTarget& _cTarget);
    static bool sameFile(const CTarget& _cA, const CTarget& _cB);

    CRenderOptions m_cOptions;
    CTarget m_cOut;
    CTarget m_cState;
    std::unique_ptr<CParticleSystem> m_pSystem;
    QString m_sError;
    bool m_bProgress;
};
