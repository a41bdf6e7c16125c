#include "qtsystem.h"

#include "cangletable.h"
#include "cworkerpool.h"
#include "ccolorscale.h"
#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"
#include "crandom.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QTime>
#include <cstdlib>
#include <new>

namespace {

std::size_t particleSize(const int& _iMode)
{
    switch (_iMode) {
    case 0:
        return sizeof(CParticle4);
    case 2:
        return sizeof(CParticle2);
    case 3:
        return sizeof(CParticle3);
    default:
        return sizeof(CParticle1);
    }
}

// Constructs one particle per slot, in slot order, side by side in _pStorage.
template <class TParticle>
void build(std::vector<CParticle*>& _vParticles, void* _pStorage, QImage* _pImage, CColorScale* _pColorScale,
           CCosTable* _pCosTable, CSinTable* _pSinTable)
{
    TParticle* pNext = static_cast<TParticle*>(_pStorage);
    for (CParticle*& pParticle : _vParticles)
        pParticle = new (pNext++) TParticle(_pImage, _pColorScale, _pCosTable, _pSinTable);
}

} // namespace

QtSystem::QtSystem(QWidget* parent)
    : QtSystem(QCoreApplication::applicationDirPath() + QStringLiteral("/Quelmar.ini"), parent)
{
}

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
    for (CParticle* pParticle : m_vParticles)
        if (pParticle)
            pParticle->~CParticle();
    std::free(m_pStorage);
    delete m_pColorScale;
    delete m_pCosTable;
    delete m_pSinTable;
    delete m_pPool;
}

void QtSystem::setParticle(const int& _iParticle)
{
    // First to last; the storage stays for the new population.
    for (CParticle*& pParticle : m_vParticles) {
        if (pParticle)
            pParticle->~CParticle();
        pParticle = nullptr;
    }
    const int iCount = std::clamp(_iParticle, 0, MaxParticles);
    m_vParticles.resize(static_cast<std::size_t>(iCount));
    const std::size_t iBytes = particleSize(m_iMode) * static_cast<std::size_t>(iCount);
    // Grown as needed (realloc keeps the pages it already has), given back
    // when a much smaller population would leave most of it unused.
    if (iBytes > m_iStorage || iBytes < m_iStorage / 4) {
        void* pStorage = std::realloc(m_pStorage, std::max<std::size_t>(iBytes, 1));
        if (!pStorage)
            throw std::bad_alloc();
        m_pStorage = pStorage;
        m_iStorage = iBytes;
    }
    QImage* const pImage = getImage();
    switch (m_iMode) {
    case 0:
        build<CParticle4>(m_vParticles, m_pStorage, pImage, m_pColorScale, m_pCosTable, m_pSinTable);
        break;
    case 2:
        build<CParticle2>(m_vParticles, m_pStorage, pImage, m_pColorScale, m_pCosTable, m_pSinTable);
        break;
    case 3:
        build<CParticle3>(m_vParticles, m_pStorage, pImage, m_pColorScale, m_pCosTable, m_pSinTable);
        break;
    default:
        build<CParticle1>(m_vParticles, m_pStorage, pImage, m_pColorScale, m_pCosTable, m_pSinTable);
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
    return m_iThreads > 0 ? m_iThreads : QThread::idealThreadCount();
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
    getImage()->fill(Qt::black);
    parallelDraw();
    parallelAccelerate();
    moveParticles();
    emit drawEvent(getImage());
}

template <class TRunnable>
void QtSystem::runPass()
{
    const unsigned iWorkers = static_cast<unsigned>(std::max(1, threadsForPass()));
    const unsigned iCount = static_cast<unsigned>(m_vParticles.size());
    std::vector<QRunnable*> vTasks;
    vTasks.reserve(iWorkers);
    for (unsigned i = 0; i < iWorkers; ++i) {
        unsigned iFirst, iLast;
        slice(iCount, iWorkers, i, iFirst, iLast);
        vTasks.push_back(new TRunnable(this, iFirst, iLast));
    }
    m_pPool->run(vTasks);
    for (QRunnable* pTask : vTasks)
        delete pTask;
}

void QtSystem::parallelDraw()
{
    runPass<CRunnableDraw>();
}

void QtSystem::parallelAccelerate()
{
    runPass<CRunnableAcceleration>();
}

void QtSystem::drawParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    for (unsigned i = _iFirst; i < _iLast; ++i)
        m_vParticles.at(i)->plot();
}

void QtSystem::accelerateParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    for (unsigned i = _iFirst; i < _iLast; ++i)
        m_vParticles[i]->accelerate(m_dTimeStep);
}

void QtSystem::moveParticles(const unsigned& _iFirst, const unsigned& _iLast)
{
    for (unsigned i = _iFirst; i < _iLast; ++i)
        m_vParticles.at(i)->move(m_dTimeStep);
}

void QtSystem::moveParticles()
{
    moveParticles(0, static_cast<unsigned>(m_vParticles.size()));
}

void QtSystem::resizeEvent(QResizeEvent* event)
{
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
