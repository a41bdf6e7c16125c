// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cdrawnpixels.h"
#include "cpopulation.h"
#include "csettingsfile.h"
#include "qtwidget.h"

#include <QString>
#include <memory>
#include <vector>

class CColorScale;
class CWorkerPool;
class CCosTable;
class CParticle;
class CSinTable;

// The frame widget made into a particle animation. It owns the population,
// the colour scale and the angle tables, and keeps the user's choices
// (particle count, mode, colour scale) and the run-state flags in an INI file.
//
// Every frame clears the image, then each worker draws, accelerates and
// integrates the particles of its contiguous slice, one particle at a time.
// Relaunches draw random numbers, so the particles that left the image are
// relaunched afterwards on the GUI thread, in list order. The population
// (CPopulation) does the work on a slice; this class cuts the slices, runs
// them on its workers and keeps the record of drawn pixels (CDrawnPixels).
class QtSystem : public QtWidget
{
    Q_OBJECT

public:
    static constexpr int ParticlesPerWorker = 200000;

    // Settings live in the file that defaultSettingsPath() names.
    explicit QtSystem(QWidget* parent = nullptr);
    // Settings live in _sFileName; an empty name means no settings file at all:
    // nothing is read or written and the system starts with no particles in
    // mode 3 and colour scale 1.
    QtSystem(const QString& _sFileName, QWidget* parent);
    ~QtSystem() override;

    // A system with no settings file and no particles whose image is _cSize,
    // for frames computed by calling step(): its frame timer does not run.
    // Null when the image cannot be had. Needs a QApplication.
    static std::unique_ptr<QtSystem> createHeadless(const QSize& _cSize);

    // A negative count builds an empty population; one above
    // CSettingsFile::MaxParticles is capped.
    void setParticle(const int& _iParticle);
    void setMode(const int& _iMode);
    void setScale(const int& _iScale);
    int getParticle() const { return static_cast<int>(m_cPopulation.size()); }
    int getMode() const { return m_iMode; }
    int getScale() const;
    CColorScale* getColorScale() const { return m_pColorScale; }
    const std::vector<CParticle*>& particles() const { return m_cPopulation.particles(); }

    // Workers per pass; 0, the default, takes one per ParticlesPerWorker
    // particles begun, at most the number of logical processors, anew at
    // every pass.
    void setThreads(const int& _iThreads) { m_iThreads = _iThreads; }
    int threadsForPass() const; // at least 1
    // The slice [first, end) of worker _iWorker out of _iWorkers over _iCount particles.
    static void slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                      unsigned& _iFirst, unsigned& _iLast);

    void step() override;

    // The frame's work as separate passes, each over the whole population
    // (the benchmark times them one by one; step() does the last three in
    // one walk, with the same particles and the same one-worker picture).
    // Makes the whole image opaque black, as QImage::fill does.
    void fillBlack();
    void parallelDraw();
    void parallelAccelerate();
    // Integrates every particle on the workers, then relaunches those that
    // left the image in list order.
    void moveParticles();

    QString settingsPath() const { return m_sFileName; }
    void loadSettings();
    // Stores count, mode and scale; false (with the reason in *_pError, when
    // given) when the file could not be written.
    bool saveSettings(QString* _pError = nullptr);
    bool get1F() const;
    bool get3F() const;
    void set1F(const bool& _b1F);
    void set2F(const bool& _b2F);
    void set3F(const bool& _b3F);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs _fWork(first, end, worker) on every worker's slice and waits for all of them.
    template <class TWork> void runPass(const unsigned& _iWorkers, TWork&& _fWork);
    // Runs _fWork(frame, first, last, list of the worker's relaunches) on
    // every slice, then relaunches the listed particles in list order.
    template <class TWork> void runRelaunching(TWork&& _fWork);
    // The image, colour scale and tables as the particles see them.
    CFrame frame() const;
    // Draw, accelerate and move in one walk over the population.
    void walkParticles();
    void beginDraw();
    void endDraw();
    CSettingsFile::CValues values() const;
    bool readFlag(const char* _pKey) const;
    void writeFlag(const char* _pKey, const bool& _bValue);

    double m_dTimeStep;
    QString m_sFileName;
    int m_iMode;
    CColorScale* m_pColorScale;
    CCosTable* m_pCosTable;
    CSinTable* m_pSinTable;
    CPopulation m_cPopulation;
    CDrawnPixels m_cDrawn;
    int m_iThreads = 0;
    CWorkerPool* m_pPool;
    std::vector<CRelaunchList> m_vRelaunch; // one list per worker
};
