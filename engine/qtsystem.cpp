// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsystem.h"

#include "cangletable.h"
#include "ccolorscale.h"
#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"
#include "crandom.h"
#include "cworkerpool.h"
#include "settingslocation.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QTime>
#include <stdexcept>
#include <type_traits>

QtSystem::QtSystem(QWidget* parent) : QtSystem(defaultSettingsPath(), parent)
{}

QtSystem::QtSystem(const QString& _sFileName, QWidget* parent)
    : QtWidget(parent), m_dTimeStep(0.1), m_sFileName(_sFileName), m_iMode(3)
{
    CRandom::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
    m_pColorScale = new CColorScale;
    m_pCosTable = new CCosTable;
    m_pSinTable = new CSinTable;
    m_pPool = new CWorkerPool;
    if (m_sFileName.isEmpty())
        m_pColorScale->setIndex(1);
    else
        loadSettings();
}

QtSystem::~QtSystem()
{
    destroyParticles();
    delete m_pColorScale;
    delete m_pCosTable;
    delete m_pSinTable;
    delete m_pPool;
}

void QtSystem::destroyParticles()
{
    for (CParticle*& pParticle : m_vParticles) {
        pParticle->~CParticle();
        pParticle = nullptr;
    }
}

template <class TParticle> void QtSystem::build()
{
    TParticle* const pFirst =
        static_cast<TParticle*>(m_cArena.reserve(sizeof(TParticle) * m_vParticles.size()));
    QImage* const pImage = getImage();
    for (std::size_t i = 0; i < m_vParticles.size(); ++i)
        m_vParticles[i] = new (pFirst + i) TParticle(pImage, m_pColorScale, m_pCosTable, m_pSinTable);
}

void QtSystem::setParticle(const int& _iParticle)
{
    m_bDrawnValid = false;
    destroyParticles();
    const int iCount = std::clamp(_iParticle, 0, MaxParticles);
    m_vParticles.resize(static_cast<std::size_t>(iCount));
    m_iKind = (m_iMode == 0 || m_iMode == 2 || m_iMode == 3) ? m_iMode : 1;
    switch (m_iKind) {
    case 0:
        build<CParticle4>();
        break;
    case 2:
        build<CParticle2>();
        break;
    case 3:
        build<CParticle3>();
        break;
    default:
        build<CParticle1>();
        break;
    }
}

void QtSystem::setMode(const int& _iMode)
{
    m_iMode = _iMode;
    setParticle(getParticle());
}

void QtSystem::setScale(const int& _iScale)
{
    m_pColorScale->setIndex(_iScale);
}

int QtSystem::getScale() const
{
    return m_pColorScale->getIndex();
}

int QtSystem::threadsForPass() const
{
    if (m_iThreads > 0)
        return m_iThreads;
    // Every worker beyond the calling thread costs a wake-up and a hand-over
    // per pass, paid in CPU time; below a few hundred thousand particles a
    // single thread computes the frame in a small part of its 40 ms anyway.
    const int iWanted = (getParticle() + ParticlesPerWorker - 1) / ParticlesPerWorker;
    return std::max(1, std::min(iWanted, QThread::idealThreadCount()));
}

void QtSystem::slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                     unsigned& _iFirst, unsigned& _iLast)
{
    // 64-bit products: i * N overflows 32 bits for large populations.
    _iFirst = static_cast<unsigned>(static_cast<unsigned long long>(_iWorker) * _iCount / _iWorkers);
    _iLast = static_cast<unsigned>(static_cast<unsigned long long>(_iWorker + 1) * _iCount / _iWorkers);
}

void QtSystem::step()
{
    fillBlack();
    walkParticles();
    emit drawEvent(getImage());
}

bool QtSystem::recordsPixels() const
{
    // Clearing a pixel at a time pays off while particles are few beside
    // the pixels; then one sweep of the whole image costs less.
    const QImage* const pImage = getImage();
    return !m_vParticles.empty() && static_cast<qint64>(m_vParticles.size()) * 8 <=
                                        static_cast<qint64>(pImage->width()) * pImage->height();
}

void QtSystem::fillBlack()
{
    QImage* const pImage = getImage();
    if (m_bDrawnValid && pImage->cacheKey() == m_iDrawnKey) {
        // Black everywhere but where the last draw put its pixels.
        QRgb* const pBits = reinterpret_cast<QRgb*>(pImage->bits());
        for (const quint32 iPixel : m_vDrawn)
            if (iPixel != NoPixel)
                pBits[iPixel] = 0xFF000000u;
    } else {
        pImage->fill(Qt::black);
    }
    m_bDrawnValid = false;
}

template <class TMakeTask> void QtSystem::runSlices(const unsigned& _iWorkers, TMakeTask&& _fMakeTask)
{
    const unsigned iCount = static_cast<unsigned>(m_vParticles.size());
    std::vector<QRunnable*> vTasks;
    vTasks.reserve(_iWorkers);
    for (unsigned i = 0; i < _iWorkers; ++i) {
        unsigned iFirst, iLast;
        slice(iCount, _iWorkers, i, iFirst, iLast);
        vTasks.push_back(_fMakeTask(i, iFirst, iLast));
    }
    m_pPool->run(vTasks);
    for (QRunnable* pTask : vTasks)
        delete pTask;
}

template <class TRunnable> void QtSystem::runPass()
{
    runSlices(static_cast<unsigned>(threadsForPass()), [this](unsigned, unsigned _iFirst, unsigned _iLast) {
        return new TRunnable(this, _iFirst, _iLast);
    });
}

void QtSystem::beginDraw()
{
    // Detach here, on the GUI thread: the workers write through the pixels
    // they read from the image and must never meet a shared copy.
    getImage()->bits();
    m_bRecording = recordsPixels();
    if (m_bRecording)
        m_vDrawn.resize(m_vParticles.size());
    m_bInDrawPass = true;
}

void QtSystem::endDraw()
{
    m_bInDrawPass = false;
    // Right after the draw: a write to the image from now on changes its key.
    m_bDrawnValid = m_bRecording;
    m_iDrawnKey = getImage()->cacheKey();
    m_bRecording = false;
}

void QtSystem::parallelDraw()
{
    beginDraw();
    runPass<CRunnableDraw>();
    endDraw();
}

void QtSystem::walkParticles()
{
    beginDraw();
    runRelaunching<CRunnableWalk>();
    endDraw();
}

void QtSystem::parallelAccelerate()
{
    runPass<CRunnableAcceleration>();
}

void QtSystem::checkSlice(const unsigned& _iLast) const
{
    if (_iLast > m_vParticles.size())
        throw std::out_of_range("particle slice beyond the population");
}

// The passes walk the block of particles directly; the kind is known, so the
// calls bind without a virtual dispatch.
template <class TParticle> void QtSystem::drawSlice(const unsigned& _iFirst, const unsigned& _iLast)
{
    const CFrame cFrame(*getImage());
    TParticle* const pFirst = static_cast<TParticle*>(m_cArena.data());
    if (m_bRecording) {
        quint32* const pDrawn = m_vDrawn.data();
        for (unsigned i = _iFirst; i < _iLast; ++i) {
            const QRgb* const pPixel = pFirst[i].plot(cFrame);
            pDrawn[i] = pPixel ? static_cast<quint32>(pPixel - cFrame.m_pBits) : NoPixel;
        }
    } else {
        for (unsigned i = _iFirst; i < _iLast; ++i)
            pFirst[i].plot(cFrame);
    }
}

// One particle at a time, the whole frame: drawn where it is, coloured by its
// speed, then accelerated, then integrated. Each step reads only the
// particle's own state and what the passes share, so the order across
// particles is free; within the slice pixels are written in list order.
template <class TParticle, bool TRecord>
void QtSystem::walkSlice(const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch)
{
    const CFrame cFrame(*getImage());
    TParticle* const pFirst = static_cast<TParticle*>(m_cArena.data());
    quint32* const pDrawn = m_vDrawn.data();
    [[maybe_unused]] CTargetCache cCache;
    for (unsigned i = _iFirst; i < _iLast; ++i) {
        TParticle& cParticle = pFirst[i];
        const QRgb* const pPixel = cParticle.plot(cFrame);
        if constexpr (TRecord)
            pDrawn[i] = pPixel ? static_cast<quint32>(pPixel - cFrame.m_pBits) : NoPixel;
        if constexpr (std::is_base_of_v<CSteeredParticle, TParticle>)
            cParticle.accelerate(m_dTimeStep, cFrame, cCache);
        else
            cParticle.accelerate(m_dTimeStep, cFrame);
        if (cParticle.advance(m_dTimeStep, cFrame))
            _vRelaunch.push_back(i);
    }
}

template <class TParticle> void QtSystem::accelerateSlice(const unsigned& _iFirst, const unsigned& _iLast)
{
    const CFrame cFrame(*getImage());
    TParticle* const pFirst = static_cast<TParticle*>(m_cArena.data());
    if constexpr (std::is_base_of_v<CSteeredParticle, TParticle>) {
        CTargetCache cCache;
        for (unsigned i = _iFirst; i < _iLast; ++i)
            pFirst[i].accelerate(m_dTimeStep, cFrame, cCache);
    } else {
        for (unsigned i = _iFirst; i < _iLast; ++i)
            pFirst[i].accelerate(m_dTimeStep, cFrame);
    }
}

template <class TParticle>
void QtSystem::advanceSlice(const unsigned& _iFirst, const unsigned& _iLast,
                            std::vector<unsigned>& _vRelaunch)
{
    const CFrame cFrame(*getImage());
    TParticle* const pFirst = static_cast<TParticle*>(m_cArena.data());
    for (unsigned i = _iFirst; i < _iLast; ++i)
        if (pFirst[i].advance(m_dTimeStep, cFrame))
            _vRelaunch.push_back(i);
}

// Calls _fWork with a null pointer of the population's kind, which tells the
// work which particle class to walk the block as.
template <class TWork> void QtSystem::forKind(TWork&& _fWork) const
{
    switch (m_iKind) {
    case 0:
        _fWork(static_cast<CParticle4*>(nullptr));
        break;
    case 2:
        _fWork(static_cast<CParticle2*>(nullptr));
        break;
    case 3:
        _fWork(static_cast<CParticle3*>(nullptr));
        break;
    default:
        _fWork(static_cast<CParticle1*>(nullptr));
        break;
    }
}

void QtSystem::drawParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    checkSlice(_iLast);
    // A draw outside the pass writes pixels no record knows (and runs on the
    // GUI thread, between frames).
    if (!m_bInDrawPass)
        m_bDrawnValid = false;
    forKind([&](auto* _pKind) { drawSlice<std::remove_pointer_t<decltype(_pKind)>>(_iFirst, _iLast); });
}

void QtSystem::accelerateParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    forKind([&](auto* _pKind) { accelerateSlice<std::remove_pointer_t<decltype(_pKind)>>(_iFirst, _iLast); });
}

void QtSystem::advanceParticles(const unsigned& _iFirst, const unsigned& _iLast,
                                std::vector<unsigned>& _vRelaunch)
{
    checkSlice(_iLast);
    forKind([&](auto* _pKind) {
        advanceSlice<std::remove_pointer_t<decltype(_pKind)>>(_iFirst, _iLast, _vRelaunch);
    });
}

void QtSystem::moveParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    for (unsigned i = _iFirst; i < _iLast; ++i)
        m_vParticles.at(i)->move(m_dTimeStep);
}

void QtSystem::walkParticles(const unsigned& _iFirst, const unsigned& _iLast,
                             std::vector<unsigned>& _vRelaunch)
{
    checkSlice(_iLast);
    forKind([&](auto* _pKind) {
        using TParticle = std::remove_pointer_t<decltype(_pKind)>;
        if (m_bRecording)
            walkSlice<TParticle, true>(_iFirst, _iLast, _vRelaunch);
        else
            walkSlice<TParticle, false>(_iFirst, _iLast, _vRelaunch);
    });
}

void QtSystem::moveParticles()
{
    runRelaunching<CRunnableMove>();
}

template <class TRunnable> void QtSystem::runRelaunching()
{
    // Integrating needs no order; relaunching draws random numbers, so it
    // follows here, particle by particle in list order, as one serial move
    // of the whole list would.
    const unsigned iWorkers = static_cast<unsigned>(threadsForPass());
    m_vRelaunch.resize(iWorkers);
    runSlices(iWorkers, [this](unsigned _iWorker, unsigned _iFirst, unsigned _iLast) {
        m_vRelaunch[_iWorker].clear();
        return new TRunnable(this, _iFirst, _iLast, &m_vRelaunch[_iWorker]);
    });
    forKind([&](auto* _pKind) {
        using TParticle = std::remove_pointer_t<decltype(_pKind)>;
        const CFrame cFrame(*getImage());
        TParticle* const pFirst = static_cast<TParticle*>(m_cArena.data());
        CTargetCache cCache;
        for (unsigned i = 0; i < iWorkers; ++i) {
            for (const unsigned iParticle : m_vRelaunch[i]) {
                if constexpr (std::is_base_of_v<CSteeredParticle, TParticle>)
                    pFirst[iParticle].respawn(cFrame, cCache);
                else
                    pFirst[iParticle].respawn(cFrame);
            }
        }
    });
}

void QtSystem::resizeEvent(QResizeEvent* event)
{
    m_bDrawnValid = false;
    QtWidget::resizeEvent(event);
    for (CParticle* pParticle : m_vParticles)
        pParticle->respawn();
}

QtSystem::CRunnable::CRunnable(QtSystem* _pSystem, const unsigned& _iFirst, const unsigned& _iLast)
    : m_pSystem(_pSystem), m_iFirst(_iFirst), m_iLast(_iLast)
{
    setAutoDelete(false);
}

void QtSystem::CRunnableDraw::run()
{
    m_pSystem->drawParticles(m_iFirst, m_iLast);
}

void QtSystem::CRunnableAcceleration::run()
{
    m_pSystem->accelerateParticles(m_iFirst, m_iLast);
}

QtSystem::CRunnableMove::CRunnableMove(QtSystem* _pSystem, const unsigned& _iFirst, const unsigned& _iLast,
                                       std::vector<unsigned>* _pRelaunch)
    : CRunnable(_pSystem, _iFirst, _iLast), m_pRelaunch(_pRelaunch)
{}

void QtSystem::CRunnableMove::run()
{
    m_pSystem->advanceParticles(m_iFirst, m_iLast, *m_pRelaunch);
}

void QtSystem::CRunnableWalk::run()
{
    m_pSystem->walkParticles(m_iFirst, m_iLast, *m_pRelaunch);
}
