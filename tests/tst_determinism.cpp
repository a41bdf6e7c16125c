// SPDX-License-Identifier: GPL-3.0-or-later
// The determinism guard: what a seed renders is pinned bit for bit. Speed
// work on the engine must keep every one of these checksums; a change that
// moves one has changed the animation, not just its speed.
//
// Before the checksums were pinned, the engine was checked against a plain
// one-particle-at-a-time model written straight from the rules of motion
// (TestDeterminism::engineMatchesModel), so the pinned values are right, not
// merely stable.

#include "ccolorscale.h"
#include "cparticle.h"
#include "cparticlesystem.h"
#include "crandom.h"
#include "crender.h"
#include "crenderoptions.h"
#include "qtsystem.h"
#include "renderline.h"

#include <QImage>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// 64-bit FNV-1a over bytes fed in a fixed (little-endian) order, so the
// checksum does not depend on the machine's byte order.
class CFnv
{
public:
    // Takes the lowest byte first and ignores bits above _iBytes: 0x0102 with 2 bytes feeds 02,
    // then 01.
    void add(quint64 _iValue, const int& _iBytes)
    {
        for (int i = 0; i < _iBytes; ++i, _iValue >>= 8) {
            // XOR before the multiplication is what makes this the 1a variant. The product wraps
            // modulo 2^64, which unsigned arithmetic defines.
            m_iHash ^= _iValue & 0xFF;
            m_iHash *= 0x100000001B3ULL;
        }
    }
    // Hashes the bit pattern, not the value, so 0.0 and -0.0 give different checksums although ==
    // calls them equal.
    void add(const double& _dValue)
    {
        quint64 iBits;
        std::memcpy(&iBits, &_dValue, sizeof iBits);
        add(iBits, 8);
    }
    // Padded to 16 digits because the pinned strings are compared as text, and one of them starts
    // with a zero.
    QString hex() const { return QStringLiteral("%1").arg(m_iHash, 16, 16, QLatin1Char('0')); }

private:
    quint64 m_iHash = 0xCBF29CE484222325ULL;
};

// Reads each pixel as a 32-bit QRgb, so the image must be in a 32-bit format. The size is not
// hashed, only the pixels row by row.
QString pixelHash(const QImage& _cImage)
{
    CFnv cHash;
    for (int y = 0; y < _cImage.height(); ++y) {
        const QRgb* pRow = reinterpret_cast<const QRgb*>(_cImage.constScanLine(y));
        for (int x = 0; x < _cImage.width(); ++x)
            cHash.add(pRow[x], 4);
    }
    return cHash.hex();
}

// The exact bits of x, y, vx, vy of every particle, in list order.
QString stateHash(const CParticleSystem& _cSystem)
{
    CFnv cHash;
    for (const CParticle* pParticle : _cSystem.particles()) {
        cHash.add(pParticle->getX());
        cHash.add(pParticle->getY());
        cHash.add(pParticle->getVx());
        cHash.add(pParticle->getVy());
    }
    return cHash.hex();
}

// A run exactly as quelmar-render makes it, kept in memory.
std::unique_ptr<CRender> render(const QSize& _cSize, const int& _iMode, const int& _iScale,
                                const int& _iParticles, const unsigned& _iSeed, const int& _iFrames,
                                const int& _iThreads)
{
    // Goes through the command-line parser with 0 and 0 standing in for mode and scale, which are
    // set afterwards. Returns null if parsing or the run fails, so callers check the pointer
    // before use.
    CRenderOptions cOptions;
    if (!cOptions.parse(QStringList{QStringLiteral("quelmar-render")} +
                        renderArguments(_cSize, 0, 0, _iParticles, _iSeed, _iFrames, _iThreads) +
                        QStringList{QStringLiteral("--out"), QStringLiteral("unused.png")}))
        return nullptr;
    // The line takes the tables' ranges only; a stray index, as a settings
    // file may hold one, is set on the options.
    cOptions.setMode(_iMode);
    cOptions.setScale(_iScale);
    auto pRender = std::make_unique<CRender>(cOptions);
    if (!pRender->simulate())
        return nullptr;
    return pRender;
}

// ---------------------------------------------------------------------------
// The model: every rule of motion written out once more, as plainly as
// possible, one particle after another on one thread.

struct CModelParticle
{
    // norm divides the squared speed to give the colour value; respawn() sets it before the first
    // plot().
    double x = 0, y = 0, vx = 0, vy = 0, norm = 1;
    double phase1 = 0, phase2 = 0; // Ring and Rotor use phase1 only
    // Set when a Dragon or Rotor particle first leaves the image, and never cleared. It switches
    // the particle from free flight to being driven by the target.
    bool steered = false;
};

// Call build() once, then frame() for each picture. All particles draw from one random stream, so
// the order of the rand() calls is part of the result: one draw more or less shifts every later
// value.
class CModel
{
public:
    // Any mode other than 0, 2 or 3 runs as Fountain, so mode 7 becomes kind 1.
    CModel(const int& _iWidth, const int& _iHeight, const int& _iMode, const int& _iScale,
           const unsigned& _iSeed)
        : m_iW(_iWidth), m_iH(_iHeight), m_iKind(_iMode == 0 || _iMode == 2 || _iMode == 3 ? _iMode : 1),
          m_iRandom(_iSeed), m_cImage(_iWidth, _iHeight, QImage::Format_ARGB32)
    {
        m_cScale.setIndex(_iScale);
        // Sine and cosine in steps of a tenth of a degree. The rounded full turn must be the same
        // as in index(), and a more exact constant could change the last bits of the motion.
        for (int i = 0; i < 3600; ++i) {
            m_aCos[i] = std::cos(i * 6.28318530718 / 3600);
            m_aSin[i] = std::sin(i * 6.28318530718 / 3600);
        }
    }

    void build(const int& _iCount)
    {
        m_vParticles.assign(static_cast<std::size_t>(_iCount), CModelParticle());
        for (CModelParticle& p : m_vParticles) {
            // Ring draws its phase, a whole degree from 0 to 359, before respawn() because the
            // starting position depends on it. The other kinds take no draw here.
            if (m_iKind == 2)
                p.phase1 = (rand() % 360) * kPi / 180;
            respawn(p);
        }
    }

    // The picture is drawn before the step, so after frame() image() shows the particles as they
    // were and particles() holds them as they are now. The first picture shows the population just
    // built.
    void frame()
    {
        m_cImage.fill(0xFF000000u);
        // In list order, so where several particles share a pixel the last one gives the colour.
        for (const CModelParticle& p : m_vParticles)
            plot(p);
        // Velocities change before positions, so move() already uses the new velocity.
        for (CModelParticle& p : m_vParticles)
            accelerate(p);
        for (CModelParticle& p : m_vParticles)
            move(p);
    }

    const std::vector<CModelParticle>& particles() const { return m_vParticles; }
    const QImage& image() const { return m_cImage; }

private:
    static constexpr double kPi = 3.141592653589793;
    static constexpr double kDt = 0.1;

    // A linear congruential generator whose 32-bit state wraps; the result is 0 to 32767. With
    // seed 1 the state becomes 2745024 and the first draw is 41.
    int rand()
    {
        m_iRandom = m_iRandom * 214013u + 2531011u;
        return static_cast<int>((m_iRandom >> 16) & 0x7FFFu);
    }

    // Maps an angle to a table entry from 0 to 3599. The cast cuts towards zero, so angles that
    // are not positive give a remainder of -3599 to 0, which is shifted up by 3599. Thus -0.1
    // gives -57 and entry 3542, and exactly 0 reads entry 3599.
    int index(const double& _dAngle) const
    {
        const int n = static_cast<int>(_dAngle * 3600 / 6.28318530718);
        return _dAngle > 0 ? n % 3600 : n % 3600 + 3599;
    }
    double cosOf(const double& _dAngle) const { return m_aCos[index(_dAngle)]; }
    double sinOf(const double& _dAngle) const { return m_aSin[index(_dAngle)]; }

    double cx() const { return m_iW * 0.5; }
    double cy() const { return m_iH * 0.5; }
    // 95% of half the shorter side: 30.4 for 96x64.
    double radius() const { return 0.95 * (cy() > cx() ? cx() : cy()); }
    int larger() const { return m_iW > m_iH ? m_iW : m_iH; }

    // The point that steered particles are driven by and reborn at. Rotor's runs round one circle;
    // Dragon's adds a second circle to x only.
    void target(const CModelParticle& p, double& tx, double& ty) const
    {
        if (m_iKind == 3) {
            tx = cx() + cosOf(p.phase1) * radius();
            ty = cy() + sinOf(p.phase1) * radius();
        } else {
            // x may lie up to two radii from the centre: at 45x80 the radius is 21.375, so tx
            // ranges from about -20 to 65 on an image 45 wide. The additions keep this order
            // because another could round differently.
            tx = (cx() + cosOf(p.phase1) * radius()) + cosOf(p.phase2) * radius();
            ty = cy() + sinOf(p.phase2) * radius();
        }
    }

    // Gives a particle a new position, velocity and norm but keeps its phases. Draws are taken in
    // a fixed order: speed then angle, preceded by x and y for a Dragon or Rotor particle not yet
    // steered.
    void respawn(CModelParticle& p)
    {
        const int m = larger();
        if (m_iKind == 1 || m_iKind == 2) {
            p.x = m_iKind == 1 ? cx() : cx() + cosOf(p.phase1) * radius();
            p.y = m_iKind == 1 ? cy() : cy() + sinOf(p.phase1) * radius();
            const double s = (rand() % m) * 0.075;
            // From 0 down to just above minus half a turn. As y grows downwards, this launches the
            // particle upwards.
            const double theta = ((rand() % 10000) * -0.0001) * kPi;
            p.vx = cosOf(theta) * s;
            p.vy = sinOf(theta) * (2 * s);
            // A reference, not a limit: at 96x64 norm is 155.52, while the fastest launch straight
            // up has a squared speed of about 203, a colour value near 1.3.
            p.norm = (m * 0.075) * (m * 0.075) * 3;
            return;
        }
        double s;
        // Reborn on the target as it stands now, which may be outside the image.
        if (p.steered) {
            target(p, p.x, p.y);
            s = (rand() % m) * 0.1;
        } else {
            p.x = rand() % m_iW;
            p.y = rand() % m_iH;
            // The added 10 keeps the speed above zero. No force acts on a particle in free flight,
            // so with a speed of 0 it would never reach an edge and never become steered.
            s = (rand() % m) * 0.1 + 10;
        }
        const double theta = ((rand() % 10000) * 0.0002) * kPi;
        p.vx = cosOf(theta) * s;
        p.vy = sinOf(theta) * s;
        p.norm = (m * 0.1) * (m * 0.1);
    }

    void plot(const CModelParticle& p)
    {
        // Truncation cuts towards zero, so -0.5 still lands in column 0. The range is tested on
        // doubles, before the casts to int.
        const double row = std::trunc(p.y), column = std::trunc(p.x);
        if (row < 0 || row >= m_iH || column < 0 || column >= m_iW)
            return;
        m_cImage.setPixel(static_cast<int>(column), static_cast<int>(row),
                          m_cScale.color((p.vx * p.vx + p.vy * p.vy) / p.norm));
    }

    void accelerate(CModelParticle& p)
    {
        double ax = 0, ay = 0;
        bool bPush = true;
        if (m_iKind == 1 || m_iKind == 2) {
            // Gravity for Fountain and Ring: at height 64 it is 2.56, adding 0.256 to vy each
            // frame.
            ay = m_iH * 0.04;
        } else if (p.steered) {
            double tx, ty;
            target(p, tx, ty);
            // The sign decides the motion: Rotor is pulled towards the target, Dragon pushed away
            // from it. At a distance of 20 the acceleration is 1 either way.
            const double k = m_iKind == 3 ? 0.05 : -0.05;
            ax = (tx - p.x) * k;
            ay = (ty - p.y) * k;
        } else {
            bPush = false; // free flight: no force at all
        }
        if (bPush) {
            p.vx = kDt * ax + p.vx;
            p.vy = kDt * ay + p.vy;
        }
        // Phases advance after the force is worked out, so the force uses the old phase and a
        // respawn in move() the new one. They advance in free flight too; starting at 0 for all
        // Dragon and Rotor particles, they keep one common target for the whole population.
        if (m_iKind == 2)
            p.phase1 += 0.05;
        else if (m_iKind == 3)
            p.phase1 += 0.1;
        else if (m_iKind == 0) {
            p.phase1 += 0.02;
            p.phase2 += 0.1;
        }
    }

    void move(CModelParticle& p)
    {
        p.x = kDt * p.vx + p.x;
        p.y = kDt * p.vy + p.y;
        if (m_iKind == 1 || m_iKind == 2) {
            // There is no test for the top edge: a particle that flies out above comes back down
            // by gravity.
            if (p.x < 0 || p.x > m_iW - 1 || p.y > m_iH - 1)
                respawn(p);
        } else if (p.x < 0 || p.x > m_iW || p.y < 0 || p.y > m_iH) {
            // Must be set before respawn(), which then places the particle on the target instead
            // of at random.
            p.steered = true;
            respawn(p);
        }
    }

    int m_iW, m_iH, m_iKind;
    unsigned m_iRandom;
    QImage m_cImage;
    CColorScale m_cScale;
    double m_aCos[3600], m_aSin[3600];
    std::vector<CModelParticle> m_vParticles;
};

} // namespace

// engineMatchesModel checks the rules of motion themselves, pinnedChecksums freezes the results,
// and the last two tests show that neither the number of workers nor pauses change the particles.
class TestDeterminism : public QObject
{
    Q_OBJECT

private slots:
    void engineMatchesModel_data();
    void engineMatchesModel();
    void pinnedChecksums_data();
    void pinnedChecksums();
    void workersAgree_data();
    void workersAgree();
    void pausesChangeNothing();
};

void TestDeterminism::engineMatchesModel_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<unsigned>("seed");

    // Small images so that particles cross the edges, respawn and crowd
    // pixels often; the portrait one sends the Dragon's target off the image.
    QTest::newRow("Dragon 96x64") << QSize(96, 64) << 0 << 1 << 1u;
    QTest::newRow("Dragon 45x80") << QSize(45, 80) << 0 << 9 << 77u;
    QTest::newRow("Fountain 96x64") << QSize(96, 64) << 1 << 4 << 2u;
    QTest::newRow("Ring 81x59") << QSize(81, 59) << 2 << 6 << 3u;
    QTest::newRow("Rotor 96x64") << QSize(96, 64) << 3 << 11 << 4u;
    QTest::newRow("Rotor 40x90") << QSize(40, 90) << 3 << 5 << 4294967295u;
    // A mode outside the table, which must run as Fountain, here with seed 0.
    QTest::newRow("mode 7 64x64") << QSize(64, 64) << 7 << 0 << 0u;
}

void TestDeterminism::engineMatchesModel()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, scale);
    QFETCH(unsigned, seed);
    const int iParticles = 300;

    CModel cModel(size.width(), size.height(), mode, scale, seed);
    cModel.build(iParticles);
    // One worker, so that the winner of a shared pixel is settled by list order, as in the model.
    auto pRender = render(size, mode, scale, iParticles, seed, 1, 1);
    QVERIFY(pRender);
    // Owned by pRender, which must outlive it.
    CParticleSystem* pSystem = pRender->system();
    // The run above has made one frame; the model catches up, then both go on.
    for (int iFrame = 1; iFrame <= 250; ++iFrame) {
        if (iFrame > 1)
            pSystem->step();
        cModel.frame();
        const QImage& cEngine = *pSystem->getImage();
        QCOMPARE(cEngine.size(), size);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (cEngine.pixel(x, y) != cModel.image().pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("frame %1: pixel %2,%3 is %4, the model has %5")
                                         .arg(iFrame)
                                         .arg(x)
                                         .arg(y)
                                         .arg(cEngine.pixel(x, y), 8, 16)
                                         .arg(cModel.image().pixel(x, y), 8, 16)));
            }
        }
        const std::vector<CParticle*>& vEngine = pSystem->particles();
        QCOMPARE(vEngine.size(), cModel.particles().size());
        for (std::size_t i = 0; i < vEngine.size(); ++i) {
            const CModelParticle& p = cModel.particles()[i];
            // Exact equality on purpose: a tolerance would hide the small rounding changes this
            // test is there to find.
            const bool bSame = vEngine[i]->getX() == p.x && vEngine[i]->getY() == p.y &&
                               vEngine[i]->getVx() == p.vx && vEngine[i]->getVy() == p.vy;
            // 17 significant digits tell any two doubles apart, so even a difference in the last
            // bit shows in the message.
            if (!bSame)
                QFAIL(qPrintable(QStringLiteral("frame %1: particle %2 is at %3,%4 moving %5,%6; the model "
                                                "has %7,%8 moving %9,%10")
                                     .arg(iFrame)
                                     .arg(i)
                                     .arg(vEngine[i]->getX(), 0, 'g', 17)
                                     .arg(vEngine[i]->getY(), 0, 'g', 17)
                                     .arg(vEngine[i]->getVx(), 0, 'g', 17)
                                     .arg(vEngine[i]->getVy(), 0, 'g', 17)
                                     .arg(p.x, 0, 'g', 17)
                                     .arg(p.y, 0, 'g', 17)
                                     .arg(p.vx, 0, 'g', 17)
                                     .arg(p.vy, 0, 'g', 17)));
        }
    }
}

void TestDeterminism::pinnedChecksums_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<QString>("pixels");
    QTest::addColumn<QString>("state");

    // 2000 particles, 200 frames, one worker.
    QTest::newRow("Dragon 320x200 seed 1")
        << QSize(320, 200) << 0 << 1 << 1u << QStringLiteral("2544b66ca1fa38ff")
        << QStringLiteral("b9e3401e6306e2d0");
    QTest::newRow("Dragon 199x321 seed 42 Waves")
        << QSize(199, 321) << 0 << 11 << 42u << QStringLiteral("75fc931a43676797")
        << QStringLiteral("83a0cbec29b215f1");
    QTest::newRow("Fountain 320x200 seed 1")
        << QSize(320, 200) << 1 << 1 << 1u << QStringLiteral("d254b2d389b7b213")
        << QStringLiteral("926468394c1d337b");
    QTest::newRow("Fountain 320x200 seed 0 Lightness")
        << QSize(320, 200) << 1 << 4 << 0u << QStringLiteral("674c8e993065dd58")
        << QStringLiteral("ae896fe4de84051d");
    QTest::newRow("Ring 320x200 seed 1")
        << QSize(320, 200) << 2 << 1 << 1u << QStringLiteral("87ae2e5569ad459a")
        << QStringLiteral("47006eb548ad2a07");
    QTest::newRow("Ring 321x199 seed 7 Rainbow")
        << QSize(321, 199) << 2 << 6 << 7u << QStringLiteral("82da9813fd0af100")
        << QStringLiteral("1d4badf199cb40c2");
    QTest::newRow("Rotor 320x200 seed 1")
        << QSize(320, 200) << 3 << 1 << 1u << QStringLiteral("0c5fa77a3486ca3f")
        << QStringLiteral("afc90ea21be7051d");
    QTest::newRow("Rotor 321x199 seed 4294967295 Temperature")
        << QSize(321, 199) << 3 << 9 << 4294967295u << QStringLiteral("6d18559a1791cf6c")
        << QStringLiteral("88790b284e9b0acd");
    // The state equals that of "Fountain 320x200 seed 1", since mode 7 moves as Fountain and the
    // scale affects colours only; the pixels differ.
    QTest::newRow("mode 7 320x200 seed 1 scale 12")
        << QSize(320, 200) << 7 << 12 << 1u << QStringLiteral("a94c0f600499579c")
        << QStringLiteral("926468394c1d337b");
}

void TestDeterminism::pinnedChecksums()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, scale);
    QFETCH(unsigned, seed);
    QFETCH(QString, pixels);
    QFETCH(QString, state);

    auto pRender = render(size, mode, scale, 2000, seed, 200, 1);
    QVERIFY(pRender);
    // Only the last picture is hashed, but the state carries the effect of all 200 steps.
    const QString sPixels = pixelHash(*pRender->system()->getImage());
    const QString sState = stateHash(*pRender->system());
    // Pixels come first and a failure ends the case, so a mismatch here says nothing yet about the
    // state.
    QCOMPARE(sPixels, pixels);
    QCOMPARE(sState, state);
}

void TestDeterminism::workersAgree_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("workers");

    for (const int iMode : {0, 1, 2, 3, 7}) {
        for (const int iWorkers : {2, 3}) {
            QTest::newRow(qPrintable(QStringLiteral("mode %1, %2 workers").arg(iMode).arg(iWorkers)))
                << iMode << iWorkers;
        }
    }
}

// With several workers two slices may both hit one pixel and either colour
// may win, so only the particles are compared: they must not depend on the
// number of workers at all.
void TestDeterminism::workersAgree()
{
    QFETCH(int, mode);
    QFETCH(int, workers);

    // 2001 particles do not divide evenly between two workers, so slices of unequal size are
    // covered too.
    const QSize cSize(321, 199);
    auto pOne = render(cSize, mode, 1, 2001, 5, 150, 1);
    auto pMany = render(cSize, mode, 1, 2001, 5, 150, workers);
    QVERIFY(pOne && pMany);
    QCOMPARE(stateHash(*pMany->system()), stateHash(*pOne->system()));
}

namespace {

// A shown system whose window can be made unseen, as the platform reports it.
class CPausedSystem : public QtSystem
{
public:
    CPausedSystem() : QtSystem(nullptr) {}
    using QtWidget::reconsider;
    using QtWidget::stopTimer;
    // Changing it does nothing by itself; the test calls reconsider() afterwards so that the
    // window looks again.
    bool m_bSeen = true;

protected:
    bool canBeSeen() override { return m_bSeen; }
};

} // namespace

// The frames a window's own clock makes, paused while it is hidden, while it
// is unseen and while it is held, give the same particles as as many steps
// made at once: what counts is the number of steps, not the time between
// them.
void TestDeterminism::pausesChangeNothing()
{
    const QSize cSize(160, 100);
    const int iFrames = 60;
    CPausedSystem cWindow;
    cWindow.setThreads(1);
    cWindow.setGeometry(QRect(QPoint(0, 0), cSize));
    cWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cWindow));
    // The size enters into the motion, so a window resized by the platform could not match the
    // reference.
    QCOMPARE(cWindow.size(), cSize);
    cWindow.setMode(3);
    // Seeded right before setParticle(), with the mode already set; the reference repeats this
    // order so that both populations start from the same draws.
    CRandom::srand(9);
    cWindow.setParticle(500);
    int iSteps = 0;
    // Counts frames and stops the clock from within the handler at exactly the 60th, before
    // another can follow.
    QObject::connect(&cWindow, &QtWidget::drawEvent, [&] {
        if (++iSteps == iFrames)
            cWindow.stopTimer();
    });
    // Makes the window unseen, checks that no frame comes for 300 ms, then waits for it to animate
    // again. A failed check returns from this lambda only, so the test function runs on, though
    // the test is marked as failed.
    const auto pause = [&](const std::function<void(bool)>& _fSeen) {
        const int iBefore = iSteps;
        _fSeen(false);
        QVERIFY(!cWindow.isAnimating());
        QTest::qWait(300);
        QCOMPARE(iSteps, iBefore);
        _fSeen(true);
        QVERIFY(QTest::qWaitFor([&] { return cWindow.isAnimating(); }));
    };
    // The three pauses start after at least 20, 40 and 50 steps, which leaves frames to run
    // between them and after the last.
    QVERIFY(QTest::qWaitFor([&] { return iSteps >= 20; }, 60000));
    pause([&](const bool& _bSeen) { cWindow.setVisible(_bSeen); });
    QVERIFY(QTest::qWaitFor([&] { return iSteps >= 40; }, 60000));
    pause([&](const bool& _bSeen) {
        cWindow.m_bSeen = _bSeen;
        cWindow.reconsider();
    });
    QVERIFY(QTest::qWaitFor([&] { return iSteps >= 50; }, 60000));
    pause([&](const bool& _bSeen) { cWindow.setHeld(!_bSeen); });
    QVERIFY(QTest::qWaitFor([&] { return iSteps >= iFrames; }, 60000));
    // Gives a stray frame after the stop time to show up in the count.
    QTest::qWait(100);
    QCOMPARE(iSteps, iFrames);

    CParticleSystem cReference(cSize);
    cReference.setThreads(1);
    cReference.setMode(3);
    // The generator is shared by the whole process and the window has drawn from it, so it is
    // seeded afresh.
    CRandom::srand(9);
    cReference.setParticle(500);
    for (int i = 0; i < iFrames; ++i)
        cReference.step();
    QCOMPARE(stateHash(cWindow.system()), stateHash(cReference));
}

// The .moc file is included below because the Q_OBJECT class is defined in this source file, not
// in a header.
QTEST_MAIN(TestDeterminism)
#include "tst_determinism.moc"
