// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlearena.h"
#include "qtwidget.h"

#include <QRunnable>
#include <QString>
#include <QVariant>
#include <vector>

class CColorScale;
class CWorkerPool;
class QSettings;
class CCosTable;
class CParticle;
class CSinTable;

// The frame widget made into a particle animation. It owns the population,
// the colour scale and the angle tables, and keeps the user's choices
// (particle count, mode, colour scale) and the run-state flags in an INI file.
//
// Every frame clears the image, then plots, accelerates and moves every
// particle on worker threads (contiguous slices, one per worker). Relaunches
// draw random numbers, so the particles that left the image are relaunched
// afterwards on the GUI thread, in list order.
class QtSystem : public QtWidget
{
    Q_OBJECT

public:
    // Counts above this are capped: about a gigabyte of particles.
    static constexpr int MaxParticles = 10000000;
    static constexpr int ParticlesPerWorker = 200000;

    // Settings live in the file that defaultSettingsPath() names.
    explicit QtSystem(QWidget* parent = nullptr);
    // Settings live in _sFileName; an empty name means no settings file at all:
    // nothing is read or written and the system starts with no particles in
    // mode 3 and colour scale 1.
    QtSystem(const QString& _sFileName, QWidget* parent);
    ~QtSystem() override;

    // A negative count builds an empty population; one above MaxParticles is capped.
    void setParticle(const int& _iParticle);
    void setMode(const int& _iMode);
    void setScale(const int& _iScale);
    int getParticle() const { return static_cast<int>(m_vParticles.size()); }
    int getMode() const { return m_iMode; }
    int getScale() const;
    CColorScale* getColorScale() const { return m_pColorScale; }
    const std::vector<CParticle*>& particles() const { return m_vParticles; }

    // Workers per pass; 0, the default, takes one per ParticlesPerWorker
    // particles begun, at most the number of logical processors, anew at
    // every pass.
    void setThreads(const int& _iThreads) { m_iThreads = _iThreads; }
    int threadsForPass() const; // at least 1
    // The slice [first, end) of worker _iWorker out of _iWorkers over _iCount particles.
    static void slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                      unsigned& _iFirst, unsigned& _iLast);

    void step() override;

    // Makes the whole image opaque black, as QImage::fill does.
    void fillBlack();
    void parallelDraw();
    void parallelAccelerate();
    void drawParticles(const unsigned& _iFirst, const unsigned& _iLast);
    void accelerateParticles(const unsigned& _iFirst, const unsigned& _iLast);
    void moveParticles(const unsigned& _iFirst, const unsigned& _iLast);
    void moveParticles();
    // The move pass's share of a worker: integrates the slice and lists the
    // particles to relaunch in _vRelaunch, in list order.
    void advanceParticles(const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch);
    // The three passes in one walk: each worker draws, accelerates and
    // integrates every particle of its slice in turn, then the particles that
    // left the image are relaunched on the GUI thread in list order. Every
    // particle and every one-worker picture come out as from the three passes.
    void walkParticles();

    QString settingsPath() const { return m_sFileName; }
    // The count a stored "Particle" value builds: read as a 64-bit integer
    // (text beyond that range as its nearest end, anything else as 0), then
    // held to 0 to MaxParticles.
    static qint64 storedCount(const QVariant& _cValue);
    void loadSettings();
    // Stores count, mode and scale; false (with the reason in *_pError, when
    // given) when the file could not be written.
    bool saveSettings(QString* _pError = nullptr);
    bool get1F() const;
    bool get3F() const;
    void set1F(const bool& _b1F);
    void set2F(const bool& _b2F);
    void set3F(const bool& _b3F);

    class CRunnable : public QRunnable
    {
    public:
        CRunnable(QtSystem* _pSystem, const unsigned& _iFirst, const unsigned& _iLast);

    protected:
        QtSystem* m_pSystem;
        unsigned m_iFirst;
        unsigned m_iLast;
    };

    class CRunnableDraw : public CRunnable
    {
    public:
        using CRunnable::CRunnable;
        void run() override;
    };

    class CRunnableAcceleration : public CRunnable
    {
    public:
        using CRunnable::CRunnable;
        void run() override;
    };

    class CRunnableMove : public CRunnable
    {
    public:
        CRunnableMove(QtSystem* _pSystem, const unsigned& _iFirst, const unsigned& _iLast,
                      std::vector<unsigned>* _pRelaunch);
        void run() override;

    protected:
        std::vector<unsigned>* m_pRelaunch;
    };

    class CRunnableWalk : public CRunnableMove
    {
    public:
        using CRunnableMove::CRunnableMove;
        void run() override;
    };

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Runs one task per worker, each made by _fMakeTask(worker, first, end)
    // for its contiguous slice, and waits for all of them.
    template <class TMakeTask> void runSlices(const unsigned& _iWorkers, TMakeTask&& _fMakeTask);
    template <class TRunnable> void runPass();
    template <class TParticle> void build();
    template <class TWork> void forKind(TWork&& _fWork) const;
    void destroyParticles();
    void checkSlice(const unsigned& _iLast) const;
    template <class TParticle> void accelerateSlice(const unsigned& _iFirst, const unsigned& _iLast);
    template <class TParticle>
    void advanceSlice(const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch);
    template <class TParticle> void drawSlice(const unsigned& _iFirst, const unsigned& _iLast);
    template <class TParticle, bool TRecord>
    void walkSlice(const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch);
    void walkParticles(const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch);
    // Runs a TRunnable on every slice, each listing the particles that left
    // the image, then relaunches them in list order.
    template <class TRunnable> void runRelaunching();
    void beginDraw();
    void endDraw();
    void storeSettings(QSettings& _cSettings) const;
    bool readFlag(const char* _pKey) const;
    void writeFlag(const char* _pKey, const bool& _bValue);

    double m_dTimeStep;
    QString m_sFileName;
    int m_iMode;
    CColorScale* m_pColorScale;
    CCosTable* m_pCosTable;
    CSinTable* m_pSinTable;
    std::vector<CParticle*> m_vParticles;
    int m_iThreads = 0;
    CWorkerPool* m_pPool;
    // The population lives side by side in one block, all of one kind:
    // m_iKind is the mode it was built for (0 to 3, others as 1).
    CParticleArena m_cArena;
    int m_iKind = 1;
    std::vector<std::vector<unsigned>> m_vRelaunch; // one list per worker

    // The pixel each particle wrote in the last draw pass (an index from the
    // first pixel, or NoPixel), kept while the population is small beside
    // the image. Valid while the image's cache key is the one the draw left:
    // Qt changes the key whenever the image can have been written through
    // its API, or replaced.
    static constexpr quint32 NoPixel = 0xFFFFFFFFu;
    bool recordsPixels() const;
    std::vector<quint32> m_vDrawn;
    bool m_bInDrawPass = false;
    bool m_bRecording = false; // in the pass, with m_vDrawn sized
    bool m_bDrawnValid = false;
    qint64 m_iDrawnKey = 0;
};
