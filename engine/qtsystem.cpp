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
        delete pParticle;
    delete m_pColorScale;
    delete m_pCosTable;
    delete m_pSinTable;
    delete m_pPool;
}

void QtSystem::setParticle(const int& _iParticle)
{
    for (CParticle*& pParticle : m_vParticles) {
        delete pParticle;
        pParticle = nullptr;
    }
    const int iCount = std::clamp(_iParticle, 0, MaxParticles);
    m_vParticles.resize(static_cast<std::size_t>(iCount));
    QImage* const pImage = getImage();
    for (CParticle*& pParticle : m_vParticles) {
        switch (m_iMode) {
        case 0:
            pParticle = new CParticle4(pImage, m_pColorScale, m_pCosTable, m_pSinTable);
            break;
        case 2:
            pParticle = new CParticle2(pImage, m_pColorScale, m_pCosTable, m_pSinTable);
            break;
        case 3:
            pParticle = new CParticle3(pImage, m_pColorScale, m_pCosTable, m_pSinTable);
            break;
        default:
            pParticle = new CParticle1(pImage, m_pColorScale, m_pCosTable, m_pSinTable);
            break;
        }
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
