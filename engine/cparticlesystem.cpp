// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticlesystem.h"

#include "cangletable.h"
#include "ccolorscale.h"
#include "coptiontable.h"
#include "cworkerpool.h"

#include <QThread>
#include <algorithm>

CParticleSystem::CParticleSystem(QImage* _pImage) : m_pImage(_pImage), m_iMode(COptionTable::Defaults.m_iMode)
{
    m_pColorScale = new CColorScale;
    m_pColorScale->setIndex(COptionTable::Defaults.m_iScale);
    m_pCosTable = new CCosTable;
    m_pSinTable = new CSinTable;
    m_pPool = new CWorkerPool;
}

CParticleSystem::CParticleSystem(const QSize& _cSize) : CParticleSystem(nullptr)
{
    m_pOwnImage = std::make_unique<QImage>(_cSize, QImage::Format_ARGB32);
    m_pOwnImage->fill(Qt::black);
    m_pImage = m_pOwnImage.get();
}

CParticleSystem::~CParticleSystem()
{
    m_cPopulation.clear();
    delete m_pColorScale;
    delete m_pCosTable;
    delete m_pSinTable;
    delete m_pPool;
}

void CParticleSystem::setParticle(const int& _iParticle)
{
    m_cDrawn.forget();
    const int iCount = std::clamp(_iParticle, 0, COptionTable::MaxParticles);
    m_cPopulation.build(m_iMode, static_cast<std::size_t>(iCount), m_pImage, m_pColorScale, m_pCosTable,
                        m_pSinTable);
}

void CParticleSystem::setMode(const int& _iMode)
{
    m_iMode = _iMode;
    setParticle(getParticle());
}

void CParticleSystem::setScale(const int& _iScale)
{
    m_pColorScale->setIndex(_iScale);
}

int CParticleSystem::getScale() const
{
    return m_pColorScale->getIndex();
}

int CParticleSystem::threadsForPass() const
{
    if (m_iThreads > 0)
        return m_iThreads;
    // Every worker beyond the calling thread costs a wake-up and a hand-over
    // per pass, paid in CPU time; below a few hundred thousand particles a
    // single thread computes the frame in a small part of its 40 ms anyway.
    const int iWanted = (getParticle() + ParticlesPerWorker - 1) / ParticlesPerWorker;
    return std::max(1, std::min(iWanted, QThread::idealThreadCount()));
}

QImage CParticleSystem::paintable(const QImage& _cImage)
{
    // Every pixel of the frame is opaque or else all zero (a colour scale's
    // answer to a value that is not a number). Seen as opaque, the frame is
    // copied line by line, not blended pixel by pixel (half the time), and
    // a zero pixel shows black, as it does where the frame is computed into
    // the memory shown.
    return QImage(_cImage.constBits(), _cImage.width(), _cImage.height(), _cImage.bytesPerLine(),
                  QImage::Format_RGB32);
}

void CParticleSystem::resized()
{
    m_cDrawn.forget();
    m_cPopulation.respawnAll();
}

void CParticleSystem::step()
{
    frameInto(*m_pImage);
}

bool CParticleSystem::fits(const QImage& _cTarget, const QSize& _cSize)
{
    switch (_cTarget.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return false;
    }
    return !_cTarget.isNull() && _cTarget.size() == _cSize;
}

bool CParticleSystem::step(QImage& _cTarget)
{
    if (!fits(_cTarget, m_pImage->size()))
        return false;
    frameInto(_cTarget);
    return true;
}

void CParticleSystem::frameInto(QImage& _cTarget)
{
    // The opaque pixels are the same in every accepted format; the record
    // of drawn pixels knows which image it was made in.
    m_cDrawn.fillBlack(_cTarget);
    beginDraw(_cTarget);
    const CFrame cFrame = frame(_cTarget);
    runRelaunching(cFrame, [this](const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                                  CRelaunchList& _cRelaunch) {
        m_cPopulation.walk(m_dTimeStep, _cFrame, _iFirst, _iLast, m_cDrawn, _cRelaunch);
    });
    m_cDrawn.endDraw(_cTarget, true);
}

void CParticleSystem::fillBlack()
{
    m_cDrawn.fillBlack(*m_pImage);
}

CFrame CParticleSystem::frame(const QImage& _cImage) const
{
    return CFrame(_cImage, m_pColorScale, m_pCosTable, m_pSinTable);
}

template <class TWork> void CParticleSystem::runRelaunching(const CFrame& _cFrame, TWork&& _fWork)
{
    // Integrating needs no order; relaunching draws random numbers, so it
    // follows here, particle by particle in list order, as one serial move
    // of the whole list would.
    const unsigned iWorkers = static_cast<unsigned>(threadsForPass());
    m_vRelaunch.resize(iWorkers);
    for (CRelaunchList& cList : m_vRelaunch)
        cList.clear();
    auto fSlice = [&](const unsigned& _iFirst, const unsigned& _iLast, const unsigned& _iWorker) {
        _fWork(_cFrame, _iFirst, _iLast, m_vRelaunch[_iWorker]);
    };
    m_pPool->run(static_cast<unsigned>(m_cPopulation.size()), iWorkers, fSlice);
    m_cPopulation.relaunch(_cFrame, m_vRelaunch);
}

void CParticleSystem::beginDraw(QImage& _cTarget)
{
    // Detach here, on the calling thread: the workers write through the
    // pixels they read from the image and must never meet a shared copy.
    _cTarget.bits();
    m_cDrawn.beginDraw(_cTarget, m_cPopulation.size());
}

void CParticleSystem::parallelDraw()
{
    beginDraw(*m_pImage);
    const CFrame cFrame = frame(*m_pImage);
    auto fSlice = [&](const unsigned& _iFirst, const unsigned& _iLast, const unsigned&) {
        m_cPopulation.draw(cFrame, _iFirst, _iLast, m_cDrawn);
    };
    m_pPool->run(static_cast<unsigned>(m_cPopulation.size()), static_cast<unsigned>(threadsForPass()),
                 fSlice);
    m_cDrawn.endDraw(*m_pImage, false);
}

void CParticleSystem::parallelAccelerate()
{
    const CFrame cFrame = frame(*m_pImage);
    auto fSlice = [&](const unsigned& _iFirst, const unsigned& _iLast, const unsigned&) {
        m_cPopulation.accelerate(m_dTimeStep, cFrame, _iFirst, _iLast);
    };
    m_pPool->run(static_cast<unsigned>(m_cPopulation.size()), static_cast<unsigned>(threadsForPass()),
                 fSlice);
}

void CParticleSystem::moveParticles()
{
    runRelaunching(frame(*m_pImage), [this](const CFrame& _cFrame, const unsigned& _iFirst,
                                            const unsigned& _iLast, CRelaunchList& _cRelaunch) {
        m_cPopulation.advance(m_dTimeStep, _cFrame, _iFirst, _iLast, _cRelaunch);
    });
}
