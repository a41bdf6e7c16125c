// SPDX-License-Identifier: GPL-3.0-or-later
#include "cangletable.h"
#include "ccolorscale.h"
#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"
#include "cparticlecontext.h"
#include "cparticlesystem.h"
#include "crandom.h"
#include "cworkerpool.h"
#include "files.h"
#include "qtsystem.h"
#include "settingslocation.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QResizeEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <climits>
#include <cstdio>
#include <memory>

namespace {

// The widget with frames only from calls of step().
class CStillSystem : public QtSystem
{
public:
    // With the timer stopped, no frame can come between a test's own step() calls, so the number
    // of steps and the random draws stay exactly what the test asked for.
    CStillSystem() : QtSystem(nullptr) { stopTimer(); }
};

// The animation alone, in an image of its own.
std::unique_ptr<CParticleSystem> makeSystem(const QSize& _cSize, const int& _iMode, const int& _iCount,
                                            const unsigned& _iSeed)
{
    auto pSystem = std::make_unique<CParticleSystem>(_cSize);
    pSystem->setMode(_iMode);
    // Seeded after the mode is set and right before the particles are built, because building them
    // draws from the generator that all systems share. Equal size, mode, count and seed then give
    // equal particles, which every comparison of two runs here rests on.
    CRandom::srand(_iSeed);
    pSystem->setParticle(_iCount);
    return pSystem;
}

// A system whose settings live in _sPath; the systems built after it keep
// none again.
std::unique_ptr<QtSystem> systemWithFile(const QString& _sPath)
{
    // The path is in force only while the constructor runs. The system keeps it from there:
    // firstFlagCreatesFile sets a flag after this function has returned and still finds it in
    // _sPath.
    useSettingsPath(_sPath);
    auto pSystem = std::make_unique<QtSystem>(nullptr);
    useSettingsPath(QString());
    return pSystem;
}

// Qt holds back the resize event of a hidden widget until it is shown, so the event is sent by
// hand here. sendEvent() is synchronous: when this returns, the widget has handled its new size.
// The old size has to be read before resize() replaces it.
void resizeTo(QtSystem& _cSystem, const QSize& _cSize)
{
    const QSize cOld = _cSystem.size();
    _cSystem.resize(_cSize);
    QResizeEvent cEvent(_cSize, cOld);
    QCoreApplication::sendEvent(&_cSystem, &cEvent);
}

// The widget on no settings file, as if it had been shown at that size.
std::unique_ptr<QtSystem> makeWidget(const QSize& _cSize, const int& _iMode, const int& _iCount,
                                     const unsigned& _iSeed)
{
    auto pSystem = std::make_unique<CStillSystem>();
    // The size comes before the count, so that the particles are built for the final image and not
    // respawned by a later resize, which would take further random draws.
    resizeTo(*pSystem, _cSize);
    pSystem->setMode(_iMode);
    CRandom::srand(_iSeed);
    pSystem->setParticle(_iCount);
    return pSystem;
}

// The positions and velocities of all particles as raw bytes, four doubles each, in list order.
// Comparing two results is therefore exact to the last bit, without tolerance, and a changed order
// of the particles shows as a difference too.
QByteArray states(const CParticleSystem& _cSystem)
{
    QByteArray cBytes;
    for (const CParticle* p : _cSystem.particles()) {
        const double v[4] = {p->getX(), p->getY(), p->getVx(), p->getVy()};
        // v is an array, not a pointer, so sizeof gives all four values: 32 bytes with 8-byte
        // doubles, or 96,032 bytes for 3001 particles.
        cBytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return cBytes;
}

// Compares the alpha byte as well, so transparent black (0x00000000) does not count as black. A
// null image has no pixels and gives true; where that matters, the caller checks isNull() as well.
bool allBlack(const QImage& _cImage)
{
    for (int y = 0; y < _cImage.height(); ++y)
        for (int x = 0; x < _cImage.width(); ++x)
            if (_cImage.pixel(x, y) != 0xFF000000u)
                return false;
    return true;
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared, and calls a slot once per row
// when one of the same name ending in _data supplies rows. A test can rely on nothing an earlier
// one left behind except the folder m_cDir.
class TestSystem : public QObject
{
    Q_OBJECT

private slots:
    void slices_data();
    void slices();
    void emptyFrame();
    void rebuild();
    void modeFactory_data();
    void modeFactory();
    void particleCountLimits_data();
    void particleCountLimits();
    void scaleChangesNoParticle();
    void resizeRespawnsInOrder();
    void resizeThroughEmpty();
    void workersGiveIdenticalStates_data();
    void workersGiveIdenticalStates();
    void workerCountChanges();
    void defaultWorkers_data();
    void defaultWorkers();
    void fillLeavesOnlyTheNewFrame_data();
    void fillLeavesOnlyTheNewFrame();
    void passesMatchTheWalk_data();
    void passesMatchTheWalk();
    void changedCoversEveryChange_data();
    void changedCoversEveryChange();
    void ownImage();
    void stepIntoTarget_data();
    void stepIntoTarget();
    void stepRefusesOtherTargets_data();
    void stepRefusesOtherTargets();
    void minimumSizeHint();
    void paintShowsTheFrame();

    void defaultsWithoutFile();
    void firstFlagCreatesFile();
    void loadReadsFile_data();
    void loadReadsFile();
    void flags_data();
    void flags();
    void unwritableFolder();
    void secondProcessSeesFlag();

private:
    // Shared by all settings tests and removed with the object. Each test, and each row of a
    // data-driven one, must use a file name of its own here, or it would start from another's
    // settings.
    QTemporaryDir m_cDir;
};

void TestSystem::slices_data()
{
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<unsigned>("workers");
    // The expected limits of the slices, one entry more than there are workers: worker i gets
    // bounds[i] up to, but not including, bounds[i + 1]. They are i * count / workers rounded
    // down; for 10 on 4 that is 0, 2 (2.5), 5, 7 (7.5) and 10. An empty vector leaves only the
    // general rules to be checked.
    QTest::addColumn<QVector<unsigned>>("bounds");
    QTest::newRow("10 on 4") << 10u << 4u << QVector<unsigned>{0, 2, 5, 7, 10};
    QTest::newRow("3 on 4") << 3u << 4u << QVector<unsigned>{0, 0, 1, 2, 3};
    QTest::newRow("0 on 2") << 0u << 2u << QVector<unsigned>{0, 0, 0};
    // i * N would overflow 32 bits here.
    QTest::newRow("10M on 64") << 10000000u << 64u << QVector<unsigned>();
}

void TestSystem::slices()
{
    QFETCH(unsigned, count);
    QFETCH(unsigned, workers);
    QFETCH(QVector<unsigned>, bounds);
    unsigned iPrevious = 0;
    for (unsigned i = 0; i < workers; ++i) {
        unsigned iFirst, iLast;
        CWorkerPool::slice(count, workers, i, iFirst, iLast);
        // Each slice starts where the one before ended, the first at 0 and the last ending at
        // count. Together these prove that every particle belongs to exactly one worker.
        QCOMPARE(iFirst, iPrevious);
        // The order is tested first because the unsigned difference would wrap around if iLast
        // were smaller. The limit keeps the shares even: 10 on 4 allows at most 10 / 4 + 1 = 3,
        // and the slices hold 2, 3, 2 and 3.
        QVERIFY(iLast >= iFirst && iLast - iFirst <= count / workers + 1);
        if (!bounds.isEmpty()) {
            QCOMPARE(iFirst, bounds[int(i)]);
            QCOMPARE(iLast, bounds[int(i) + 1]);
        }
        iPrevious = iLast;
    }
    QCOMPARE(iPrevious, count);
}

void TestSystem::emptyFrame()
{
    // QSignalSpy keeps the arguments of a signal as QVariants, for which the pointer type must be
    // known to the meta-type system.
    qRegisterMetaType<QImage*>();
    QtSystem cSystem(nullptr);
    QCOMPARE(cSystem.getParticle(), 0);
    // Before any frame the image is black, so a first paint shows black.
    QVERIFY(!cSystem.getImage()->isNull());
    QVERIFY(allBlack(*cSystem.getImage()));
    resizeTo(cSystem, QSize(40, 30));
    // A colour that is not black, so that the black found after step() can only come from the
    // step, which must clear the image even with no particle to draw.
    cSystem.getImage()->fill(0xFF123456u);
    QSignalSpy cSpy(&cSystem, &QtWidget::drawEvent);
    cSystem.setThreads(4);
    cSystem.step();
    QCOMPARE(cSpy.count(), 1);
    QCOMPARE(cSpy.at(0).at(0).value<QImage*>(), cSystem.getImage());
    QVERIFY(allBlack(*cSystem.getImage()));
}

void TestSystem::rebuild()
{
    auto pSystem = makeSystem(QSize(64, 48), 1, 50, 1);
    for (CParticle* p : pSystem->particles())
        p->setState(1e9, 1e9, 0, 0);
    // The state of the generator is kept to show below that the rebuild took new random draws.
    const unsigned iBefore = CRandom::state();
    // The same count as before must still build new particles. Those just moved to 1e9 would show
    // if the call returned early because nothing changed: a new one starts at x = 64 / 2 = 32.
    pSystem->setParticle(50);
    QCOMPARE(pSystem->getParticle(), 50);
    for (const CParticle* p : pSystem->particles())
        QCOMPARE(p->getX(), 32.0); // every one new, launched from the centre
    QVERIFY(CRandom::state() != iBefore);
    pSystem->setParticle(7);
    QCOMPARE(pSystem->getParticle(), 7);
}

void TestSystem::modeFactory_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");
    QTest::newRow("0 Dragon") << 0 << "CParticle4";
    QTest::newRow("1 Fountain") << 1 << "CParticle1";
    QTest::newRow("2 Ring") << 2 << "CParticle2";
    QTest::newRow("3 Rotor") << 3 << "CParticle3";
    // Numbers outside 0 to 3 build CParticle1, while getMode() goes on returning the number as it
    // was given.
    QTest::newRow("7") << 7 << "CParticle1";
    QTest::newRow("-1") << -1 << "CParticle1";
}

void TestSystem::modeFactory()
{
    QFETCH(int, mode);
    QFETCH(QString, kind);
    // Five particles of mode 3 exist before the mode changes, so the test also shows that
    // setMode() replaces existing particles by the new kind and keeps their count.
    auto pSystem = makeSystem(QSize(64, 48), 3, 5, 1);
    pSystem->setMode(mode);
    QCOMPARE(pSystem->getMode(), mode);
    QCOMPARE(pSystem->getParticle(), 5);
    for (CParticle* p : pSystem->particles()) {
        // A dynamic_cast also succeeds for a class derived from the one asked for. CParticle1, the
        // fallback kind, is asked for last, so it could not hide one of the others should they
        // derive from it.
        QString sKind = dynamic_cast<CParticle4*>(p)   ? "CParticle4"
                        : dynamic_cast<CParticle3*>(p) ? "CParticle3"
                        : dynamic_cast<CParticle2*>(p) ? "CParticle2"
                        : dynamic_cast<CParticle1*>(p) ? "CParticle1"
                                                       : "?";
        QCOMPARE(sKind, kind);
    }
}

void TestSystem::particleCountLimits_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("built");
    QTest::newRow("-1") << -1 << 0;
    QTest::newRow("INT_MIN") << INT_MIN << 0;
    QTest::newRow("INT_MAX is capped") << INT_MAX << 10000000;
}

void TestSystem::particleCountLimits()
{
    QFETCH(int, requested);
    QFETCH(int, built);
    // Starts with three particles, so that a result of 0 shows the request was carried out as 0
    // and not simply ignored.
    auto pSystem = makeSystem(QSize(8, 8), 1, 3, 1);
    pSystem->setParticle(requested);
    QCOMPARE(pSystem->getParticle(), built);
    pSystem->setParticle(0);
}

void TestSystem::scaleChangesNoParticle()
{
    auto pSystem = makeSystem(QSize(64, 48), 3, 40, 2);
    const QByteArray cBefore = states(*pSystem);
    pSystem->setThreads(1);
    pSystem->setScale(0);
    QCOMPARE(pSystem->getScale(), 0);
    // The scale only colours what is drawn: no position or velocity may differ by a single bit
    // before the next step.
    QCOMPARE(states(*pSystem), cBefore);
    pSystem->step();
    // The mask below keeps the red and green bytes and drops alpha and blue: 0xFF0000C0 gives 0
    // and passes, 0xFF00C000 gives 0xC000 and fails. Black passes too, so pixels without a
    // particle need no exception.
    const QImage cBlue = *pSystem->getImage();
    // Every lit pixel now has a colour of the "Blue" scale: no red or green.
    for (int y = 0; y < cBlue.height(); ++y)
        for (int x = 0; x < cBlue.width(); ++x)
            QCOMPARE(cBlue.pixel(x, y) & 0x00FFFF00u, 0u);
}

void TestSystem::resizeRespawnsInOrder()
{
    auto pSystem = makeWidget(QSize(64, 48), 1, 20, 3);
    // The image object must outlive every resize at the same address, since callers may keep the
    // pointer; only its content and size change.
    QImage* const pImage = pSystem->getImage();
    // The resize takes its random draws from this seed on. Seeding with 99 again below lets the
    // test repeat the same draws by building particles itself.
    CRandom::srand(99);
    resizeTo(*pSystem, QSize(800, 600));
    QCOMPARE(pSystem->getImage(), pImage);
    QCOMPARE(pImage->size(), QSize(800, 600));
    // Each particle relaunched once, in list order, in the new image.
    CRandom::srand(99);
    QImage cImage(800, 600, QImage::Format_ARGB32);
    CColorScale cScale;
    CCosTable cCos;
    CSinTable cSin;
    const CParticleContext cContext{&cImage, &cScale, &cCos, &cSin};
    for (const CParticle* p : pSystem->particles()) {
        // Building a particle draws from the generator, so the n-th one built here matches the
        // n-th in the list only if each was relaunched once and in order. One draw too many or too
        // few would shift the velocities of all that follow.
        CParticle1 cExpected(&cContext);
        QCOMPARE(p->getX(), 400.0);
        QCOMPARE(p->getY(), 300.0);
        QCOMPARE(p->getVx(), cExpected.getVx());
        QCOMPARE(p->getVy(), cExpected.getVy());
    }
}

void TestSystem::resizeThroughEmpty()
{
    auto pSystem = makeWidget(QSize(64, 48), 3, 20, 4);
    QImage* const pImage = pSystem->getImage();
    // A width of 0 makes the image null, but the QImage object stays, and so do the particles,
    // which have to find their way back into the next real size.
    resizeTo(*pSystem, QSize(0, 48));
    QVERIFY(pImage->isNull());
    pSystem->step(); // nothing to draw into, nothing breaks
    resizeTo(*pSystem, QSize(30, 20));
    QCOMPARE(pSystem->getImage(), pImage);
    QCOMPARE(pImage->size(), QSize(30, 20));
    QVERIFY(allBlack(*pImage));
    // Positions are doubles and may lie exactly on the far edge, so 30 and 20 themselves are
    // allowed although the last pixels are 29 and 19.
    for (const CParticle* p : pSystem->particles())
        QVERIFY(p->getX() >= 0 && p->getX() <= 30 && p->getY() >= 0 && p->getY() <= 20);
    pSystem->setThreads(1);
    for (int i = 0; i < 5; ++i)
        pSystem->step();
    QVERIFY(!allBlack(*pImage));
}

void TestSystem::workersGiveIdenticalStates_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("Dragon") << 0;
    QTest::newRow("Fountain") << 1;
    QTest::newRow("Ring") << 2;
    QTest::newRow("Rotor") << 3;
}

void TestSystem::workersGiveIdenticalStates()
{
    QFETCH(int, mode);
    QByteArray cReference;
    QImage cReferenceImage;
    // The count 1 must stay first, as its run fills the reference for the others. 3001 divides by
    // neither 2 nor 3, so the slices are uneven: 1500 and 1501, or 1000, 1000 and 1001.
    for (int iThreads : {1, 2, 3}) {
        auto pSystem = makeSystem(QSize(160, 100), mode, 3001, 1234);
        pSystem->setThreads(iThreads);
        for (int i = 0; i < 60; ++i)
            pSystem->step();
        if (iThreads == 1) {
            cReference = states(*pSystem);
            cReferenceImage = *pSystem->getImage();
            // Shows that the run drew something at all. Between the worker counts only the states
            // are compared, not the pictures.
            QVERIFY(!allBlack(cReferenceImage));
        } else {
            QCOMPARE(states(*pSystem), cReference);
        }
    }
}

void TestSystem::workerCountChanges()
{
    // Threads added after batches have run, and batches smaller than the
    // pool, must leave the frames as a steady count would.
    // One after the other: the two systems share the random generator.
    auto pReference = makeSystem(QSize(96, 64), 0, 501, 77);
    pReference->setThreads(1);
    for (int i = 0; i < 24; ++i)
        pReference->step();
    auto pSystem = makeSystem(QSize(96, 64), 0, 501, 77);
    // Six counts of four steps each make the 24 steps of the reference; both numbers have to
    // change together. Going from 7 to 1 is the case of a batch smaller than the pool.
    for (const int iThreads : {1, 4, 2, 7, 1, 3}) {
        pSystem->setThreads(iThreads);
        for (int i = 0; i < 4; ++i)
            pSystem->step();
    }
    QCOMPARE(states(*pSystem), states(*pReference));
}

void TestSystem::defaultWorkers_data()
{
    QTest::addColumn<int>("particles");
    QTest::addColumn<int>("threads");
    // By default at most the logical processors; -1: all of them.
    QTest::addColumn<int>("expected");
    QTest::newRow("empty") << 0 << 0 << 1;
    QTest::newRow("default count") << 100000 << 0 << 1;
    // 0 threads means that no count was chosen. A full share still fits one worker, and a single
    // particle more calls for a second: the division rounds up.
    QTest::newRow("one worker's share") << QtSystem::ParticlesPerWorker << 0 << 1;
    QTest::newRow("one more") << QtSystem::ParticlesPerWorker + 1 << 0 << 2;
    QTest::newRow("many") << 3000000 << 0 << -1;
    QTest::newRow("chosen count wins") << 10 << 3 << 3;
}

void TestSystem::defaultWorkers()
{
    QFETCH(int, particles);
    QFETCH(int, threads);
    QFETCH(int, expected);
    QtSystem cSystem(nullptr);
    cSystem.setParticle(particles);
    cSystem.setThreads(threads);
    // The table cannot know the machine, so the expectation is fitted to it: -1 becomes the number
    // of processors, and a default is capped by it, so "one more" expects 1 on a single processor.
    // A chosen count is not capped: 3 stays 3 on two processors.
    const int iIdeal = QThread::idealThreadCount();
    if (expected < 0)
        expected = iIdeal;
    else if (threads == 0)
        expected = std::min(expected, iIdeal);
    QCOMPARE(cSystem.threadsForPass(), expected);
}

// The frames of a run, each copied as the step finished it. With _bPaint
// the image is painted over after some frames, as the dialog's credit lines
// do; the next step must start from black all the same.
QVector<QImage> frames(const int& _iMode, const int& _iCount, const bool& _bPaint, const bool& _bTouch)
{
    // The seed is fixed, so two calls with the same mode and count must return the same frames
    // whatever _bPaint and _bTouch do to the image in between.
    auto pSystem = makeSystem(QSize(160, 100), _iMode, _iCount, 4321);
    QImage* const pImage = pSystem->getImage();
    QVector<QImage> vFrames;
    for (int i = 0; i < 40; ++i) {
        pSystem->step();
        vFrames.append(pImage->copy()); // a deep copy: the image itself stays unshared
        // Paints after frames 3, 6, 9 and so on up to 39, and only once the frame has been copied.
        // White in a returned frame is therefore left over from an earlier one.
        if (_bPaint && vFrames.size() % 3 == 0) {
            QPainter cPainter(pImage);
            cPainter.fillRect(QRect(10, 10, 120, 60), Qt::white);
        }
        if (_bTouch)
            pImage->bits();
    }
    return vFrames;
}

void TestSystem::fillLeavesOnlyTheNewFrame_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    // 16,000 pixels: a few particles are cleared one by one, many by a sweep.
    for (int iMode = 0; iMode < 4; ++iMode) {
        // 1200 particles are 7.5 % of the pixels, 4000 are 25 %. The limit between the two ways of
        // clearing must stay between these counts, or both rows would exercise the same way.
        QTest::addRow("mode %d, few", iMode) << iMode << 1200;
        QTest::addRow("mode %d, many", iMode) << iMode << 4000;
    }
}

void TestSystem::fillLeavesOnlyTheNewFrame()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    // Reference: a handler that takes the pixels for writing after every
    // frame, which leaves the next fill nothing to rely on.
    const QVector<QImage> vReference = frames(mode, count, false, true);
    // Without this check, runs that drew nothing would agree with each other and pass.
    QVERIFY(!allBlack(vReference.last()));
    QCOMPARE(frames(mode, count, false, false), vReference);
    QCOMPARE(frames(mode, count, true, false), vReference);
}

void TestSystem::passesMatchTheWalk_data()
{
    fillLeavesOnlyTheNewFrame_data();
}

void TestSystem::passesMatchTheWalk()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    // One after the other: the two systems share the random generator.
    auto pWalk = makeSystem(QSize(160, 100), mode, count, 99);
    // One worker on both sides, so that the only difference left is step() against the separate
    // passes.
    pWalk->setThreads(1);
    for (int i = 0; i < 40; ++i)
        pWalk->step();
    auto pPasses = makeSystem(QSize(160, 100), mode, count, 99);
    pPasses->setThreads(1);
    for (int i = 0; i < 40; ++i) {
        // The order matters: a frame shows the particles where they are before they are
        // accelerated and moved. Moving before drawing would put the picture one step ahead of the
        // one from step().
        pPasses->fillBlack();
        pPasses->parallelDraw();
        pPasses->parallelAccelerate();
        pPasses->moveParticles();
    }
    QCOMPARE(states(*pPasses), states(*pWalk));
    QCOMPARE(*pPasses->getImage(), *pWalk->getImage());
}

void TestSystem::changedCoversEveryChange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("walk");
    for (int iMode = 0; iMode < 4; ++iMode) {
        QTest::addRow("mode %d, walk", iMode) << iMode << 1 << true;
        QTest::addRow("mode %d, walk on 3 workers", iMode) << iMode << 3 << true;
        QTest::addRow("mode %d, passes", iMode) << iMode << 1 << false;
    }
}

void TestSystem::changedCoversEveryChange()
{
    QFETCH(int, mode);
    QFETCH(int, workers);
    QFETCH(bool, walk);
    // Neither side a whole number of tiles, and few particles: most frames
    // change only some of the tiles.
    auto pSystem = makeSystem(QSize(1000, 700), mode, 150, 17);
    pSystem->setThreads(workers);
    // A deep copy of the black image before the first frame, so that the first frame's region is
    // checked too. Being deep, it leaves the system's image unshared.
    QImage cLast = pSystem->getImage()->copy();
    int iPartial = 0;
    for (int i = 0; i < 60; ++i) {
        if (walk) {
            pSystem->step();
        } else {
            pSystem->fillBlack();
            pSystem->parallelDraw();
            pSystem->parallelAccelerate();
            pSystem->moveParticles();
        }
        const QImage cNow = pSystem->getImage()->copy();
        const QRegion cChanged = pSystem->changed();
        // Counts the frames whose region is less than the whole image. The pixel check alone would
        // be passed by a region that always covers everything, so more than 30 of the 60 frames
        // must be partial.
        iPartial += cChanged != QRegion(cNow.rect());
        // The region may be larger than the real change but never smaller: only a pixel that
        // differs from the last frame and lies outside the region is a failure.
        for (int y = 0; y < cNow.height(); ++y)
            for (int x = 0; x < cNow.width(); ++x)
                if (cNow.pixel(x, y) != cLast.pixel(x, y) && !cChanged.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("frame %1: pixel %2,%3 changed outside the region")
                                         .arg(i)
                                         .arg(x)
                                         .arg(y)));
        cLast = cNow;
    }
    QVERIFY2(iPartial > 30, qPrintable(QString::number(iPartial)));
}

void TestSystem::ownImage()
{
    CParticleSystem cSystem(QSize(50, 40));
    QCOMPARE(cSystem.getImage()->size(), QSize(50, 40));
    QVERIFY(allBlack(*cSystem.getImage()));
    // A system built directly starts without particles, in mode 3 and scale 1; the count of 100000
    // that defaultsWithoutFile finds comes with the widget.
    QCOMPARE(cSystem.getParticle(), 0);
    QCOMPARE(cSystem.getMode(), 3);
    QCOMPARE(cSystem.getScale(), 1);
}

void TestSystem::stepIntoTarget_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    // Carried as an int and cast back in the test. An opaque pixel has the same 32 bits in all
    // three formats used here, so one way of drawing can serve them all.
    QTest::addColumn<int>("format");
    // 16,000 pixels: few particles are cleared one by one, many by a sweep.
    QTest::newRow("Rotor, few, RGB32") << 3 << 1200 << int(QImage::Format_RGB32);
    QTest::newRow("Dragon, few, premultiplied") << 0 << 1200 << int(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("Fountain, many, ARGB32") << 1 << 4000 << int(QImage::Format_ARGB32);
    QTest::newRow("Ring, few, RGB32") << 2 << 1200 << int(QImage::Format_RGB32);
}

void TestSystem::stepIntoTarget()
{
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, format);
    // The memory a window shows: frames drawn there are the frames of the
    // system's own image, pixel for pixel, with the same particles after.
    // Two buffers taken in turn, one held back now and then, as a compositor
    // may: the partial clear must never trust another buffer's record.
    auto pOwn = makeSystem(QSize(160, 100), mode, count, 55);
    pOwn->setThreads(1);
    QVector<QImage> vOwn;
    for (int i = 0; i < 30; ++i) {
        pOwn->step();
        vOwn.append(pOwn->getImage()->convertToFormat(QImage::Format_RGB32));
    }
    auto pShown = makeSystem(QSize(160, 100), mode, count, 55);
    pShown->setThreads(1);
    QImage aBuffers[2] = {QImage(160, 100, QImage::Format(format)), QImage(160, 100, QImage::Format(format))};
    // Colours the animation must overwrite: a pixel not cleared when a buffer is used for the
    // first time shows up as green or red.
    aBuffers[0].fill(Qt::green);
    aBuffers[1].fill(Qt::red);
    int iBuffer = 0;
    for (int i = 0; i < 30; ++i) {
        // Switches at frames 3, 10, 17 and 24. The first buffer still holds frame 2 when it
        // returns at frame 10, so clearing only what frame 9 drew would leave old particles
        // visible.
        if (i % 7 == 3)
            iBuffer = 1 - iBuffer;
        if (i == 20)
            pShown->step(); // a frame into the own image between two shown ones
        else
            QVERIFY(pShown->step(aBuffers[iBuffer]));
        // Both sides are existing images, so this binds a reference to the one just drawn and
        // makes no copy.
        const QImage& cShown = i == 20 ? *pShown->getImage() : aBuffers[iBuffer];
        QCOMPARE(cShown.convertToFormat(QImage::Format_RGB32), vOwn[i]);
    }
    QCOMPARE(states(*pShown), states(*pOwn));
}

void TestSystem::stepRefusesOtherTargets_data()
{
    QTest::addColumn<QImage>("target");
    // Each target fails on one point: a size other than 160x100, a pixel size other than 32 bits,
    // another byte order, or no pixels at all.
    QTest::newRow("one pixel narrower") << QImage(159, 100, QImage::Format_RGB32);
    QTest::newRow("taller") << QImage(160, 101, QImage::Format_RGB32);
    QTest::newRow("16 bits") << QImage(160, 100, QImage::Format_RGB16);
    QTest::newRow("RGBA byte order") << QImage(160, 100, QImage::Format_RGBA8888);
    QTest::newRow("null") << QImage();
}

void TestSystem::stepRefusesOtherTargets()
{
    QFETCH(QImage, target);
    auto pSystem = makeSystem(QSize(160, 100), 3, 500, 7);
    const QByteArray cBefore = states(*pSystem);
    target.fill(0x12u);
    // A deep copy, since one sharing its pixels with the target could not be relied on to reveal a
    // write. A refused step must leave the target and the particles alike untouched.
    const QImage cTarget = target.copy();
    QVERIFY(!pSystem->step(target));
    QCOMPARE(target, cTarget);
    QCOMPARE(states(*pSystem), cBefore);
}

void TestSystem::minimumSizeHint()
{
    QtSystem cSystem(nullptr);
    const QSize cHint = cSystem.minimumSizeHint();
    // Four inches by two and a half at the widget's resolution: 384x240 at 96 dpi. Multiplying by
    // 25 before dividing by 10 keeps the half inch in integer arithmetic.
    QCOMPARE(cHint, QSize(4 * cSystem.logicalDpiX(), cSystem.logicalDpiY() * 25 / 10));
}

void TestSystem::paintShowsTheFrame()
{
    auto pSystem = makeWidget(QSize(120, 80), 2, 2000, 8);
    for (int i = 0; i < 30; ++i)
        pSystem->step();
    // grab() makes the hidden widget paint itself into a pixmap. Both sides are converted to RGB32
    // so that a difference in format does not count as one in the picture.
    const QImage cPainted = pSystem->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(cPainted, pSystem->getImage()->convertToFormat(QImage::Format_RGB32));
}

void TestSystem::defaultsWithoutFile()
{
    // Neither the file nor its folder exists. Building the system and reading its values must not
    // create the file.
    const QString sPath = m_cDir.filePath("defaults/Quelmar.ini");
    const std::unique_ptr<QtSystem> pcSystem = systemWithFile(sPath);
    QtSystem& cSystem = *pcSystem;
    QCOMPARE(cSystem.getParticle(), 100000);
    QCOMPARE(cSystem.getMode(), 3);
    QCOMPARE(cSystem.getScale(), 1);
    QVERIFY(!cSystem.get1F());
    QVERIFY(!cSystem.get3F());
    QVERIFY(!QFileInfo::exists(sPath));
}

void TestSystem::firstFlagCreatesFile()
{
    const QString sPath = m_cDir.filePath("Quelmar-first.ini");
    const std::unique_ptr<QtSystem> pcSystem = systemWithFile(sPath);
    QtSystem& cSystem = *pcSystem;
    cSystem.setParticle(12);
    cSystem.set2F(true);
    QSettings cFile(sPath, QSettings::IniFormat);
    // Setting one flag stores the other settings along with it: the count changed above, and the
    // defaults 3 and 1 for what was never set.
    QCOMPARE(cFile.value("Particle").toInt(), 12);
    QCOMPARE(cFile.value("Mode").toInt(), 3);
    QCOMPARE(cFile.value("Scale").toInt(), 1);
    QCOMPARE(cFile.value("2F").toBool(), true);
}

void TestSystem::loadReadsFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("particles");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::newRow("all keys") << QByteArray("[General]\nParticle=25\nMode=0\nScale=11\n") << 25 << 0 << 11;
    // A file that exists but lacks the keys gives 0 for each, not the defaults 100000, 3 and 1,
    // which are for a missing file only.
    QTest::newRow("only 1F") << QByteArray("[General]\n1F=true\n") << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
    // The length is given because the bytes contain a NUL, at which a QByteArray made from the
    // bare literal would end.
    QTest::newRow("garbage") << QByteArray("\x01\xff[[[=\n==x\0zz", 12) << 0 << 0 << 0;
    QTest::newRow("not integers") << QByteArray("[General]\nParticle=many\nMode=1.5\nScale=x\n") << 0 << 0
                                  << 0;
    // Only the count is brought into range, -40 becoming 0. Mode and scale are kept as read.
    QTest::newRow("out of range") << QByteArray("[General]\nParticle=-40\nMode=9\nScale=-3\n") << 0 << 9
                                  << -3;
}

void TestSystem::loadReadsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(int, particles);
    QFETCH(int, mode);
    QFETCH(int, scale);
    const QString sPath = m_cDir.filePath(QString("load-%1.ini").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(sPath, content));
    // Taken before the system is built: a rewrite with the same bytes would pass the comparison of
    // the content, but not that of the time.
    const QDateTime cModified = QFileInfo(sPath).lastModified();

    const std::unique_ptr<QtSystem> pcSystem = systemWithFile(sPath);
    QtSystem& cSystem = *pcSystem;
    QCOMPARE(cSystem.getParticle(), particles);
    QCOMPARE(cSystem.getMode(), mode);
    QCOMPARE(cSystem.getScale(), scale);
    // A load never writes the file back.
    QCOMPARE(readFile(sPath), content);
    QCOMPARE(QFileInfo(sPath).lastModified(), cModified);
}

void TestSystem::flags_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("f1");
    QTest::addColumn<bool>("f3");
    QTest::newRow("missing keys") << QByteArray("[General]\nParticle=1\n") << false << false;
    // Qt reads a string as false when it is empty, "0" or "false" in any case, and as true
    // otherwise, hence "yes". No process is recorded beside these flags, and they read as they
    // stand.
    QTest::newRow("yes reads true") << QByteArray("[General]\n1F=yes\n3F=false\n") << true << false;
    QTest::newRow("0 and FALSE") << QByteArray("[General]\n1F=0\n3F=FALSE\n") << false << false;
    QTest::newRow("3F") << QByteArray("[General]\n3F=true\n") << false << true;
}

void TestSystem::flags()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, f1);
    QFETCH(bool, f3);
    const QString sPath = m_cDir.filePath(QString("flags-%1.ini").arg(QTest::currentDataTag()));
    QVERIFY(writeFile(sPath, content));
    const std::unique_ptr<QtSystem> pcSystem = systemWithFile(sPath);
    QtSystem& cSystem = *pcSystem;
    QCOMPARE(cSystem.get1F(), f1);
    QCOMPARE(cSystem.get3F(), f3);
    cSystem.set1F(!f1);
    QCOMPARE(cSystem.get1F(), !f1);
}

void TestSystem::unwritableFolder()
{
    // Even root cannot create a folder below a plain file.
    QVERIFY(writeFile(m_cDir.filePath("blocker"), QByteArray()));
    const QString sPath = m_cDir.filePath("blocker/Quelmar.ini");
    const std::unique_ptr<QtSystem> pcSystem = systemWithFile(sPath);
    QtSystem& cSystem = *pcSystem;
    cSystem.set1F(true);
    cSystem.saveSettings();
    // The flag is only as good as its file: with nowhere to store it, it reads false even right
    // after it was set, and the failure is silent.
    QVERIFY(!cSystem.get1F());
    QVERIFY(!QFileInfo::exists(sPath));
    QCOMPARE(cSystem.getParticle(), 100000);
}

void TestSystem::secondProcessSeesFlag()
{
    const QString sPath = m_cDir.filePath("shared.ini");
    const std::unique_ptr<QtSystem> pcReader = systemWithFile(sPath);
    QtSystem& cReader = *pcReader;
    QVERIFY(!cReader.get1F());
    QProcess cWriter;
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    cEnv.insert("QT_QPA_PLATFORM", "offscreen");
    cWriter.setProcessEnvironment(cEnv);
    // Starts this same test program again; main() recognises the argument and acts as the writer
    // instead of running the tests.
    cWriter.start(QCoreApplication::applicationFilePath(), {"--set-1f", sPath});
    // The writer prints its line only after setting the flag, so once the line has arrived the
    // flag can be read without a further wait.
    QVERIFY(cWriter.waitForReadyRead(30000));
    QCOMPARE(cWriter.readLine(), QByteArray("set\n"));
    QVERIFY(cReader.get1F());
    // Killed with its flag still true: the flag names a process that is
    // gone, and reads false.
    cWriter.kill();
    // Waiting also lets the system release the ended child; until then its process number would
    // still be taken and could pass for a running process.
    QVERIFY(cWriter.waitForFinished(30000));
    QVERIFY(!cReader.get1F());
    // The file itself still says true, as a killed process cannot clear its flag. The false above
    // thus comes from looking for the process.
    QCOMPARE(QSettings(sPath, QSettings::IniFormat).value("1F").toBool(), true);
}

int main(int argc, char* argv[])
{
    QApplication cApplication(argc, argv);
    // The second process of secondProcessSeesFlag: sets the flag, says so,
    // and waits to be killed.
    if (argc == 3 && QByteArray(argv[1]) == "--set-1f") {
        useSettingsPath(QString::fromLocal8Bit(argv[2]));
        QtSystem cWriter(nullptr);
        cWriter.set1F(true);
        std::fputs("set\n", stdout);
        // Output to a pipe is buffered in blocks. Without the flush the line would stay in this
        // process, and the waiting test would give up after 30 seconds.
        std::fflush(stdout);
        // The process has to stay alive, since its flag reads true only as long as it runs. It
        // never returns from here, so nothing clears the flag on the way out.
        for (;;)
            QThread::sleep(1);
    }
    // No system of this test reads or writes a file it did not make.
    useSettingsPath(QString());
    TestSystem cTest;
    // The result is the number of failed tests, so the exit status is 0 only when all of them
    // passed.
    return QTest::qExec(&cTest, argc, argv);
}

#include "tst_system.moc"
