// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsystem.h"

#include "cangletable.h"
#include "ccolorscale.h"
#include "crandom.h"
#include "cworkerpool.h"
#include "settingslocation.h"

#include <QCoreApplication>
#include <QImage>
#include <QResizeEvent>
#include <QThread>
#include <QTime>
#include <algorithm>

QtSystem::QtSystem(QWidget* parent) : QtSystem(defaultSettingsPath(), parent)
{}

QtSystem::QtSystem(const QString& _sFileName, QWidget* parent)
    : QtWidget(parent), m_dTimeStep(0.1), m_sFileName(_sFileName), m_iMode(CSettingsFile::DefaultMode)
{
    CRandom::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
    m_pColorScale = new CColorScale;
    m_pCosTable = new CCosTable;
    m_pSinTable = new CSinTable;
    m_pPool = new CWorkerPool;
    if (m_sFileName.isEmpty())
        m_pColorScale->setIndex(CSettingsFile::DefaultScale);
    else
        loadSettings();
}

QtSystem::~QtSystem()
{
    m_cPopulation.clear();
    delete m_pColorScale;
    delete m_pCosTable;
    delete m_pSinTable;
    delete m_pPool;
}

std::unique_ptr<QtSystem> QtSystem::createHeadless(const QSize& _cSize)
{
    std::unique_ptr<QtSystem> pSystem(new QtSystem(QString(), nullptr));
    pSystem->stopTimer();
    // A hidden widget gets no resize event from resize(): deliver it here,
    // while the population is empty, so no respawn draws a number.
    const QSize cOld = pSystem->size();
    pSystem->resize(_cSize);
    QResizeEvent cEvent(pSystem->size(), cOld);
    QCoreApplication::sendEvent(pSystem.get(), &cEvent);
    const QImage* const pImage = pSystem->getImage();
    if (pImage->isNull() || pImage->size() != _cSize)
        return nullptr;
    return pSystem;
}

void QtSystem::setParticle(const int& _iParticle)
{
    m_cDrawn.forget();
    const int iCount = std::clamp(_iParticle, 0, CSettingsFile::MaxParticles);
    m_cPopulation.build(m_iMode, static_cast<std::size_t>(iCount), getImage(), m_pColorScale, m_pCosTable,
                        m_pSinTable);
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
    CWorkerPool::slice(_iCount, _iWorkers, _iWorker, _iFirst, _iLast);
}

void QtSystem::step()
{
    fillBlack();
    walkParticles();
    emit drawEvent(getImage());
}

void QtSystem::fillBlack()
{
    m_cDrawn.fillBlack(*getImage());
}

CFrame QtSystem::frame() const
{
    return CFrame(*getImage(), m_pColorScale, m_pCosTable, m_pSinTable);
}

template <class TWork> void QtSystem::runPass(const unsigned& _iWorkers, TWork&& _fWork)
{
    m_pPool->run(static_cast<unsigned>(m_cPopulation.size()), _iWorkers, _fWork);
}

template <class TWork> void QtSystem::runRelaunching(TWork&& _fWork)
{
    // Integrating needs no order; relaunching draws random numbers, so it
    // follows here, particle by particle in list order, as one serial move
    // of the whole list would.
    const unsigned iWorkers = static_cast<unsigned>(threadsForPass());
    m_vRelaunch.resize(iWorkers);
    for (CRelaunchList& cList : m_vRelaunch)
        cList.clear();
    runPass(iWorkers, [&](const unsigned& _iFirst, const unsigned& _iLast, const unsigned& _iWorker) {
        _fWork(frame(), _iFirst, _iLast, m_vRelaunch[_iWorker]);
    });
    m_cPopulation.relaunch(frame(), m_vRelaunch);
}

void QtSystem::beginDraw()
{
    // Detach here, on the GUI thread: the workers write through the pixels
    // they read from the image and must never meet a shared copy.
    getImage()->bits();
    m_cDrawn.beginDraw(*getImage(), m_cPopulation.size());
}

void QtSystem::endDraw()
{
    m_cDrawn.endDraw(*getImage());
}

void QtSystem::parallelDraw()
{
    beginDraw();
    runPass(static_cast<unsigned>(threadsForPass()),
            [this](const unsigned& _iFirst, const unsigned& _iLast, const unsigned&) {
                m_cPopulation.draw(frame(), _iFirst, _iLast, m_cDrawn);
            });
    endDraw();
}

void QtSystem::parallelAccelerate()
{
    runPass(static_cast<unsigned>(threadsForPass()),
            [this](const unsigned& _iFirst, const unsigned& _iLast, const unsigned&) {
                m_cPopulation.accelerate(m_dTimeStep, frame(), _iFirst, _iLast);
            });
}

void QtSystem::moveParticles()
{
    runRelaunching([this](const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                          CRelaunchList& _cRelaunch) {
        m_cPopulation.advance(m_dTimeStep, _cFrame, _iFirst, _iLast, _cRelaunch);
    });
}

void QtSystem::walkParticles()
{
    beginDraw();
    runRelaunching([this](const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                          CRelaunchList& _cRelaunch) {
        m_cPopulation.walk(m_dTimeStep, _cFrame, _iFirst, _iLast, m_cDrawn, _cRelaunch);
    });
    endDraw();
}

void QtSystem::resizeEvent(QResizeEvent* event)
{
    m_cDrawn.forget();
    QtWidget::resizeEvent(event);
    m_cPopulation.respawnAll();
}
