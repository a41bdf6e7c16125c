// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cdrawnpixels.h"
#include "cpopulation.h"

#include <QImage>
#include <memory>
#include <vector>

class CColorScale;
class CCosTable;
class CParticle;
class CSinTable;
class CWorkerPool;

// A particle animation without a window: the population in an image whose
// size bounds the particles' motion, the colour scale and the angle tables,
// the time step, the workers and the record of drawn pixels. Each step()
// computes the next frame into that image, or into another 32-bit image of
// its size that the caller gives (the memory a window system shows).
//
// Every frame clears the image, then each worker draws, accelerates and
// integrates the particles of its contiguous slice, one particle at a time.
// Relaunches draw random numbers, so the particles that left the image are
// relaunched afterwards on the calling thread, in list order. The population
// (CPopulation) does the work on a slice; this class cuts the slices and
// runs them on its workers. It draws no random number of its own: the owner
// seeds the generator.
class CParticleSystem
{
public:
    static constexpr int ParticlesPerWorker = 200000;

    // Particles in _pImage, which the system does not own; it must keep its
    // address while the system lives. No particles, mode and scale the
    // defaults.
    explicit CParticleSystem(QImage* _pImage);
    // Particles in an image of the system's own, _cSize and black (null when
    // it cannot be had: see getImage()).
    explicit CParticleSystem(const QSize& _cSize);
    ~CParticleSystem();
    CParticleSystem(const CParticleSystem&) = delete;
    CParticleSystem& operator=(const CParticleSystem&) = delete;

    QImage* getImage() const { return m_pImage; }

    // A negative count builds an empty population; one above
    // COptionTable::MaxParticles is capped.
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
    // The image has taken a new size (or contents the system did not draw):
    // every particle relaunches inside it, in list order.
    void resized();

    // The next frame into the image.
    void step();
    // The next frame into _cTarget instead, an image of the image's size in
    // a 32-bit RGB format; the particles move as step() moves them. False,
    // with nothing done, for any other target.
    bool step(QImage& _cTarget);
    static bool fits(const QImage& _cTarget, const QSize& _cSize);
    // A frame as it is painted: the same pixels, without a copy.
    static QImage paintable(const QImage& _cImage);
    // The part of the image the last step changed (cleared or drawn), in
    // tiles: what a window system has to copy to the screen.
    QRegion changed() const { return m_cDrawn.changed(); }

    // The frame's work as separate passes on the image, each over the whole
    // population (the benchmark times them one by one; step() does the last
    // three in one walk, with the same particles and the same one-worker
    // picture). fillBlack() makes the whole image opaque black, as
    // QImage::fill does.
    void fillBlack();
    void parallelDraw();
    void parallelAccelerate();
    // Integrates every particle on the workers, then relaunches those that
    // left the image in list order.
    void moveParticles();

private:
    // Runs _fWork(frame, first, last, list of the worker's relaunches) on
    // every slice, then relaunches the listed particles in list order.
    template <class TWork> void runRelaunching(const CFrame& _cFrame, TWork&& _fWork);
    // _cImage, the colour scale and the tables as the particles see them.
    CFrame frame(const QImage& _cImage) const;
    void frameInto(QImage& _cTarget);
    void beginDraw(QImage& _cTarget);

    QImage* m_pImage;
    std::unique_ptr<QImage> m_pOwnImage;
    double m_dTimeStep = 0.1;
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
