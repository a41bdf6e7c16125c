// SPDX-License-Identifier: GPL-3.0-or-later
#include "cangletable.h"
#include "ccolorscale.h"
#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"
#include "crandom.h"
#include "mathconstants.h"

#include <QImage>
#include <QtTest>
#include <cmath>
#include <memory>

// One system's worth of shared objects around an image of a chosen size.
struct Fixture
{
    explicit Fixture(const int& _iWidth = 200, const int& _iHeight = 100)
        : cImage(_iWidth, _iHeight, QImage::Format_ARGB32)
    {
        // The QImage constructor leaves its pixels uninitialised, so without this fill litPixels()
        // would count leftover memory as drawn.
        cImage.fill(0u);
    }

    // The particle gets the address of this fixture's context, so the fixture has to outlive the
    // particles it makes.
    template <class TParticle> std::unique_ptr<TParticle> make()
    {
        return std::make_unique<TParticle>(&cContext);
    }

    QRgb pixel(const int& _iX, const int& _iY) const { return cImage.pixel(_iX, _iY); }
    // Counts every non-zero ARGB value, so an opaque black pixel (0xFF000000) also counts as lit.
    // An image without pixels gives 0.
    int litPixels() const
    {
        int n = 0;
        for (int y = 0; y < cImage.height(); ++y)
            for (int x = 0; x < cImage.width(); ++x)
                n += cImage.pixel(x, y) != 0u;
        return n;
    }

    QImage cImage;
    CColorScale cScale;
    CCosTable cCos;
    CSinTable cSin;
    // Holds the addresses of the members above. Replacing the contents of cImage in place
    // therefore reaches existing particles, as emptyImage() relies on.
    CParticleContext cContext{&cImage, &cScale, &cCos, &cSin};
};

// Replays the generator to know what a particle must have drawn.
struct Draws
{
    explicit Draws(const unsigned& _iSeed) : iState(_iSeed) {}
    int next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which the sequence depends on. Seed 1 becomes
        // 214013 + 2531011 = 2745024, and its bits 16 to 30 give 41, the first value expected in
        // randomSequence().
        iState = iState * 214013u + 2531011u;
        return static_cast<int>((iState >> 16) & 0x7FFF);
    }
    // Compared with CRandom::state() in the tests: equal states show that a particle took exactly
    // as many numbers as were replayed here.
    unsigned iState;
};

// QtTest runs a slot once for each row of its _data partner. The generator's state is shared by
// all particles and outlives a test, so each test that makes particles seeds it first.
class TestParticles : public QObject
{
    Q_OBJECT

private slots:
    void randomSequence();
    void tables();
    void lookup_data();
    void lookup();
    void lookupHugeAngles();
    void plot_data();
    void plot();
    void plotColour();
    void twoSystemsKeepTheirOwnObjects();
    void integrateAndAccelerate();
    void fountainLaunch();
    void ringLaunch();
    void jetBounds_data();
    void jetBounds();
    void steeredLaunchAndBounds_data();
    void steeredLaunchAndBounds();
    void steeredForces();
    void emptyImage_data();
    void emptyImage();
};

void TestParticles::randomSequence()
{
    CRandom::srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected)
        QCOMPARE(CRandom::rand(), value);
    CRandom::srand(0xFFFFFFFFu);
    for (int i = 0; i < 10000; ++i) {
        const int v = CRandom::rand();
        QVERIFY(v >= 0 && v <= CRandom::Max);
    }
}

void TestParticles::tables()
{
    CCosTable cCos;
    CSinTable cSin;
    QCOMPARE(cCos.entry(0), 1.0);
    // QCOMPARE on doubles allows a relative error, which is no allowance at all against 0, so this
    // entry has to be exactly 0.
    QCOMPARE(cSin.entry(0), 0.0);
    // A quarter turn with this rounded constant gives about -1e-13 instead of 0. So close to zero
    // the relative tolerance hardly helps, so the constant and the order of the operations matter
    // here; kPi would give a different value.
    QCOMPARE(cCos.entry(900), std::cos(900 * 6.28318530718 / 3600));
    QCOMPARE(cSin.entry(3599), std::sin(3599 * 6.28318530718 / 3600));
}

void TestParticles::lookup_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("index");
    // Zero and negative angles count back from 3599: the truncated step count, 0 or negative, is
    // added to it. So 0 and -0.5 step give 3599, and -1.5 steps truncates to -1 and gives 3598.
    QTest::newRow("0") << 0.0 << 3599;
    QTest::newRow("-0") << -0.0 << 3599;
    QTest::newRow("1.5 steps") << 0.0026179938779916667 << 1;
    QTest::newRow("-1.5 steps") << -0.0026179938779916667 << 3598;
    QTest::newRow("-0.5 step") << -0.0008726646259972223 << 3599;
    // The table's full turn is slightly larger than 2 pi, so pi comes to just under 1800 steps and
    // truncates to 1799. The negative row mirrors it: 3599 - 1799 = 1800.
    QTest::newRow("pi") << 3.141592653589793 << 1799;
    QTest::newRow("-pi") << -3.141592653589793 << 1800;
    QTest::newRow("2pi just below the turn") << 6.283185307179586 << 3599;
    QTest::newRow("0.5") << 0.5 << 286;
    // 100 radians are 57295.78 steps; 57295 modulo 3600 is 3295. For -100 the same remainder is
    // taken from 3599, giving 304.
    QTest::newRow("100") << 100.0 << 3295;
    QTest::newRow("-100") << -100.0 << 304;
}

void TestParticles::lookup()
{
    QFETCH(double, angle);
    QFETCH(int, index);
    QCOMPARE(CAngleTable::index(angle), index);
    CCosTable cCos;
    CSinTable cSin;
    QCOMPARE(cCos.lookup(angle), cCos.entry(index));
    QCOMPARE(cSin.lookup(angle), cSin.entry(index));
}

void TestParticles::lookupHugeAngles()
{
    // Where the 32-bit step still fits, the wide path must agree with it.
    const double dLast = 2147483647.0 * 6.28318530718 / 3600;
    const int iLast = CAngleTable::index(dLast);
    // The angle goes through the same multiplication and division as the expected value, so
    // rounding that lands one step lower would do so on both sides.
    QCOMPARE(iLast, static_cast<int>(dLast * 3600 / 6.28318530718) % 3600);
    // Past it (17 days of phase growth) every finite angle stays in range.
    const double vAngles[] = {3.75e6, -3.75e6, 1e12, -1e12, 1e300, -1e300, 1.7e308, -1.7e308};
    for (double dAngle : vAngles) {
        const int i = CAngleTable::index(dAngle);
        QVERIFY2(i >= 0 && i < 3600, qPrintable(QString::number(dAngle)));
    }
    // An angle of exactly 2^31 + 5 steps keeps counting steps modulo a turn.
    const double t = 2147483648.0 + 5;
    // The count no longer fits an int, so the remainder is taken in floating point before the
    // cast; fmod is exact. 2147483653 steps leave 853.
    QCOMPARE(
        CAngleTable::index(t * 6.28318530718 / 3600),
        static_cast<int>(std::fmod(std::trunc(t * 6.28318530718 / 3600 * 3600 / 6.28318530718), 3600.0)));
    // NaN has no step count; it shares the entry of angle 0.
    QCOMPARE(CAngleTable::index(std::nan("")), 3599);
}

void TestParticles::plot_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("column"); // -1: nothing drawn
    QTest::addColumn<int>("row");
    QTest::newRow("inside") << 10.7 << 20.2 << 10 << 20;
    QTest::newRow("y -0.5 truncates to row 0") << 5.0 << -0.5 << 5 << 0;
    QTest::newRow("x -0.5 truncates to column 0") << -0.5 << 5.0 << 0 << 5;
    QTest::newRow("y -1") << 5.0 << -1.0 << -1 << -1;
    QTest::newRow("x -1") << -1.0 << 5.0 << -1 << -1;
    QTest::newRow("x width - 0.5") << 199.5 << 5.0 << 199 << 5;
    QTest::newRow("x width") << 200.0 << 5.0 << -1 << -1;
    QTest::newRow("y height - 0.5") << 5.0 << 99.5 << 5 << 99;
    QTest::newRow("y height") << 5.0 << 100.0 << -1 << -1;
    // Converting a double outside the range of int is undefined behaviour, so the range has to be
    // checked before the conversion, not on its result.
    QTest::newRow("far beyond int") << 1e30 << -1e30 << -1 << -1;
    QTest::newRow("NaN") << std::nan("") << 5.0 << -1 << -1;
}

void TestParticles::plot()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, column);
    QFETCH(int, row);
    Fixture f(200, 100);
    f.cScale.setIndex(2); // "Grass": even the colour of 0 is not black
    // Seeding comes before make() because the constructor already draws from the generator.
    CRandom::srand(1);
    auto p = f.make<CParticle1>();
    p->setState(x, y, 3, 4);
    // Starts the count from a blank image, so that only the plot() below can light a pixel.
    f.cImage.fill(0u);
    p->plot();
    if (column < 0) {
        QCOMPARE(f.litPixels(), 0);
    } else {
        QCOMPARE(f.litPixels(), 1);
        // Together with the count of 1, this shows that the pixel lit is the expected one.
        QVERIFY(f.pixel(column, row) != 0u);
    }
}

void TestParticles::plotColour()
{
    Fixture f(200, 100);
    f.cScale.setIndex(0); // "Blue"
    CRandom::srand(1);
    auto p = f.make<CParticle1>();
    // The divisor that turns squared speed into a position on the colour scale; it is read from
    // the particle because it belongs to its launch.
    const double dNorm = p->getEnergyNorm();
    p->setState(1, 1, 0, 0);
    p->plot();
    QCOMPARE(f.pixel(1, 1), f.cScale.color(0.0));
    p->setState(2, 2, 3, -4);
    p->plot();
    // 3 * 3 + (-4) * (-4) = 25, so the sign of a velocity component has no effect on the colour.
    QCOMPARE(f.pixel(2, 2), f.cScale.color(25 / dNorm));
}

void TestParticles::twoSystemsKeepTheirOwnObjects()
{
    // Particles made alternately for two systems: each launches from the
    // centre of its own image, draws there in its own scale, and nowhere else.
    Fixture f1(200, 100);
    // The size differs from that of f1, so the centres (100 and 25) tell which image a particle
    // was launched in.
    Fixture f2(50, 40);
    f1.cScale.setIndex(2); // "Grass"
    f2.cScale.setIndex(0); // "Blue"
    CRandom::srand(1);
    auto p1 = f1.make<CParticle1>();
    auto p2 = f2.make<CParticle1>();
    // Made after a particle of the other system: objects shared between systems would put this one
    // at 25 instead of 100.
    auto p3 = f1.make<CParticle1>();
    QCOMPARE(p1->getX(), 100.0);
    QCOMPARE(p2->getX(), 25.0);
    QCOMPARE(p3->getX(), 100.0);
    p1->setState(10, 10, 0, 0);
    p2->setState(10, 10, 0, 0);
    p1->plot();
    p2->plot();
    // Both particles sit at the same coordinates, so one drawing into the wrong image would leave
    // its own with no lit pixel.
    QCOMPARE(f1.litPixels(), 1);
    QCOMPARE(f2.litPixels(), 1);
    QCOMPARE(f1.pixel(10, 10), f1.cScale.color(0.0));
    QCOMPARE(f2.pixel(10, 10), f2.cScale.color(0.0));
}

void TestParticles::integrateAndAccelerate()
{
    Fixture f;
    CRandom::srand(1);
    auto p = f.make<CParticle1>();
    p->setState(1.0, 2.0, -0.0, 3.0);
    p->addAcceleration(0.0, 10.0, 0.1);
    // Adding an acceleration of 0 is still an addition: -0 becomes +0.
    QVERIFY(!std::signbit(p->getVx()));
    QCOMPARE(p->getVy(), 0.1 * 10.0 + 3.0);
    p->integrate(0.1);
    QCOMPARE(p->getX(), 1.0);
    // The position moves with the velocity already updated by addAcceleration(): 0.1 * 10 + 3 = 4,
    // then 0.1 * 4 + 2 = 2.4.
    QCOMPARE(p->getY(), 0.1 * (0.1 * 10.0 + 3.0) + 2.0);
}

void TestParticles::fountainLaunch()
{
    Fixture f(200, 100);
    CRandom::srand(7);
    Draws d(7);
    auto p = f.make<CParticle1>();
    // The order of these statements is the order of the particle's draws: speed, then direction.
    // Seed 7 first yields 61, hence a speed of 61 * 0.075 = 4.575.
    const double s = (d.next() % 200) * 0.075;
    // Lies between -0.9999 pi and 0. Image rows grow downwards, so the negative sine sends the
    // particle up.
    const double theta = ((d.next() % 10000) * -0.0001) * kPi;
    QCOMPARE(p->getX(), 100.0);
    QCOMPARE(p->getY(), 50.0);
    QCOMPARE(p->getVx(), f.cCos.lookup(theta) * s);
    QCOMPARE(p->getVy(), f.cSin.lookup(theta) * (2 * s));
    QCOMPARE(p->getEnergyNorm(), (200 * 0.075) * (200 * 0.075) * 3);
    // Exactly two numbers were taken; an additional draw in the constructor would shift everything
    // that follows.
    QCOMPARE(CRandom::state(), d.iState);

    // One frame: the pull is 0.04 of the height, the jet no faster sideways.
    const double vy = p->getVy();
    p->accelerate(0.1);
    QCOMPARE(p->getVy(), 0.1 * (100 * 0.04) + vy);
}

void TestParticles::ringLaunch()
{
    Fixture f(200, 100);
    CRandom::srand(3);
    Draws d(3);
    auto p = f.make<CParticle2>();
    // The ring position is drawn first, in whole degrees: seed 3 yields 48, so 48 degrees.
    const double dPhase = (d.next() % 360) * kPi / 180;
    const double s = (d.next() % 200) * 0.075;
    const double theta = ((d.next() % 10000) * -0.0001) * kPi;
    QCOMPARE(p->getPhase(), dPhase);
    // The ring's radius is 0.95 * 50 = 47.5 around the centre (100, 50), so y stays between 2.5
    // and 97.5, inside the image.
    QCOMPARE(p->getX(), 100 + f.cCos.lookup(dPhase) * (0.95 * 50));
    QCOMPARE(p->getY(), 50 + f.cSin.lookup(dPhase) * (0.95 * 50));
    QCOMPARE(p->getVx(), f.cCos.lookup(theta) * s);
    QCOMPARE(p->getVy(), f.cSin.lookup(theta) * (2 * s));
    p->accelerate(0.1);
    QCOMPARE(p->getPhase(), dPhase + 0.05);
    // A respawn keeps the phase and draws speed and direction only.
    p->respawn();
    // The values are discarded; these calls only bring the replay level with the particle. A third
    // draw, for a new phase, would make the states differ.
    d.next();
    d.next();
    QCOMPARE(CRandom::state(), d.iState);
}

void TestParticles::jetBounds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("relaunched");
    // The limits are inclusive at 0 and at the last pixel, 199 and 99. There is no upper edge: a
    // jet may rise out of the image and fall back in.
    QTest::newRow("x = w - 1 stays") << 199.0 << 50.0 << false;
    QTest::newRow("x past w - 1") << 199.0000001 << 50.0 << true;
    QTest::newRow("y = h - 1 stays") << 50.0 << 99.0 << false;
    QTest::newRow("y past h - 1") << 50.0 << 99.0000001 << true;
    QTest::newRow("x = 0 stays") << 0.0 << 50.0 << false;
    QTest::newRow("x below 0") << -1e-9 << 50.0 << true;
    QTest::newRow("high above stays") << 50.0 << -50.0 << false;
}

void TestParticles::jetBounds()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, relaunched);
    Fixture f(200, 100);
    CRandom::srand(5);
    // Which of the two is constructed first is unspecified, so nothing below depends on the
    // particular numbers either one drew.
    auto vParticles = std::make_pair(f.make<CParticle1>(), f.make<CParticle2>());
    CParticle* const vBoth[] = {vParticles.first.get(), vParticles.second.get()};
    for (CParticle* p : vBoth) {
        // With no velocity, move() leaves the position where it is, so the row's coordinates
        // themselves meet the bounds check.
        p->setState(x, y, 0, 0);
        const unsigned iBefore = CRandom::state();
        p->move(0.1);
        // A relaunch draws random numbers and a plain move does not, so a changed generator state
        // reveals it.
        QCOMPARE(CRandom::state() != iBefore, relaunched);
        if (!relaunched) {
            QCOMPARE(p->getX(), x);
            QCOMPARE(p->getY(), y);
        }
    }
}

void TestParticles::steeredLaunchAndBounds_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<bool>("relaunched");
    QTest::newRow("x = 0") << 0.0 << 50.0 << false;
    // Unlike the jets, these particles may reach the full width and height, 200 and 100, and they
    // are bounded at the top as well.
    QTest::newRow("x = w") << 200.0 << 50.0 << false;
    QTest::newRow("y = 0") << 50.0 << 0.0 << false;
    QTest::newRow("y = h") << 50.0 << 100.0 << false;
    QTest::newRow("x past w") << 200.000001 << 50.0 << true;
    QTest::newRow("y below 0") << 50.0 << -1e-9 << true;
    QTest::newRow("y past h") << 50.0 << 100.000001 << true;
}

void TestParticles::steeredLaunchAndBounds()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(bool, relaunched);
    for (int kind = 3; kind <= 4; ++kind) {
        Fixture f(200, 100);
        CRandom::srand(11);
        Draws d(11);
        std::unique_ptr<CSteeredParticle> p;
        if (kind == 3)
            p = f.make<CParticle3>();
        else
            p = f.make<CParticle4>();
        // Free launch: x, y, speed, direction.
        const double x0 = d.next() % 200;
        const double y0 = d.next() % 100;
        // Speeds run from 10 to 29.9 in steps of 0.1, so no particle starts at rest; the direction
        // below covers the whole turn.
        const double s = (d.next() % 200) * 0.1 + 10;
        const double theta = ((d.next() % 10000) * 0.0002) * kPi;
        QVERIFY(!p->isSteered());
        QCOMPARE(p->getX(), x0);
        QCOMPARE(p->getY(), y0);
        QCOMPARE(p->getVx(), f.cCos.lookup(theta) * s);
        QCOMPARE(p->getVy(), f.cSin.lookup(theta) * s);
        QCOMPARE(p->getEnergyNorm(), (200 * 0.1) * (200 * 0.1));

        p->setState(x, y, 0, 0);
        p->move(0.1);
        QCOMPARE(p->isSteered(), relaunched);
        if (relaunched) {
            // The first exit relaunches already steered: speed and direction only.
            d.next();
            // Two draws instead of the four of a free launch: the position now comes from the
            // steering target, not from the generator.
            d.next();
            QCOMPARE(CRandom::state(), d.iState);
        } else {
            QCOMPARE(CRandom::state(), d.iState);
        }
    }
}

void TestParticles::steeredForces()
{
    Fixture f(200, 100);
    CRandom::srand(2);
    auto pRotor = f.make<CParticle3>();
    auto pDragon = f.make<CParticle4>();
    // A free particle flies straight while the phases advance.
    pRotor->setState(10, 10, 1, 2);
    pDragon->setState(10, 10, 1, 2);
    pRotor->accelerate(0.1);
    pDragon->accelerate(0.1);
    QCOMPARE(pRotor->getVx(), 1.0);
    QCOMPARE(pDragon->getVy(), 2.0);
    // All phases started at 0. The Dragon's first phase advances five times more slowly than its
    // second.
    QCOMPARE(pRotor->getPhase(), 0.1);
    QCOMPARE(pDragon->getPhase1(), 0.02);
    QCOMPARE(pDragon->getPhase2(), 0.1);

    // Steer both, then one frame: towards the target for the Rotor, away for the Dragon.
    pRotor->setState(-5, 10, 0, 0);
    // x = -5 is outside, so this relaunches the particle as steered. move() does not advance the
    // phases, which therefore still have the values checked above.
    pRotor->move(0.1);
    pDragon->setState(-5, 10, 0, 0);
    pDragon->move(0.1);
    QVERIFY(pRotor->isSteered() && pDragon->isSteered());
    const double cx = 100, cy = 50, r = 0.95 * 50;
    // Relaunched at the target of the current phases.
    QCOMPARE(pRotor->getX(), cx + f.cCos.lookup(0.1) * r);
    QCOMPARE(pRotor->getY(), cy + f.cSin.lookup(0.1) * r);
    // The Dragon's target adds two swings in x, one for each phase, but uses only the second phase
    // in y. It can thus range from 5 to 195 across.
    QCOMPARE(pDragon->getX(), (cx + f.cCos.lookup(0.02) * r) + f.cCos.lookup(0.1) * r);
    QCOMPARE(pDragon->getY(), cy + f.cSin.lookup(0.1) * r);

    pRotor->setState(20, 30, 0, 0);
    pRotor->accelerate(0.1);
    // Still phase 0.1, although accelerate() has just advanced it: the pull is computed from the
    // target before the advance.
    const double tx = cx + f.cCos.lookup(0.1) * r, ty = cy + f.cSin.lookup(0.1) * r;
    // The pull grows with the distance. Here tx is about 147.27, so the velocity gained is 0.1 *
    // 127.27 * 0.05, about 0.64.
    QCOMPARE(pRotor->getVx(), 0.1 * ((tx - 20) * 0.05) + 0.0);
    QCOMPARE(pRotor->getVy(), 0.1 * ((ty - 30) * 0.05) + 0.0);

    pDragon->setState(20, 30, 0, 0);
    pDragon->accelerate(0.1);
    const double dx = (cx + f.cCos.lookup(0.02) * r) + f.cCos.lookup(0.1) * r;
    const double dy = cy + f.cSin.lookup(0.1) * r;
    // The same law with the sign reversed: dx is about 194.76, which gives a velocity of about
    // -0.87, away from the target.
    QCOMPARE(pDragon->getVx(), 0.1 * ((dx - 20) * -0.05) + 0.0);
    QCOMPARE(pDragon->getVy(), 0.1 * ((dy - 30) * -0.05) + 0.0);
}

void TestParticles::emptyImage_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("parked");
    QTest::newRow("Fountain 0x0") << 1 << 0 << 0 << true;
    QTest::newRow("Ring 0x0") << 2 << 0 << 0 << true;
    QTest::newRow("Fountain 0x50 launches") << 1 << 0 << 50 << false;
    QTest::newRow("Rotor 0x50") << 3 << 0 << 50 << true;
    QTest::newRow("Dragon 50x0") << 4 << 50 << 0 << true;
}

void TestParticles::emptyImage()
{
    QFETCH(int, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, parked);
    Fixture f(width, height);
    CRandom::srand(9);
    std::unique_ptr<CParticle> p;
    switch (kind) {
    case 1:
        p = f.make<CParticle1>();
        break;
    case 2:
        p = f.make<CParticle2>();
        break;
    case 3:
        p = f.make<CParticle3>();
        break;
    default:
        p = f.make<CParticle4>();
        break;
    }
    // A parked particle rests at the origin with no velocity.
    if (parked) {
        QCOMPARE(p->getX(), 0.0);
        QCOMPARE(p->getY(), 0.0);
        QCOMPARE(p->getVx(), 0.0);
        QCOMPARE(p->getVy(), 0.0);
        const unsigned iBefore = CRandom::state();
        p->respawn();
        for (int i = 0; i < 3; ++i) {
            p->accelerate(0.1);
            p->move(0.1);
            p->plot();
        }
        // Neither the respawn nor the three frames drew a number, so a particle without an image
        // does not disturb the sequence the others share.
        QCOMPARE(CRandom::state(), iBefore);
    }
    // Once the image has pixels again, the next respawn launches normally.
    f.cImage = QImage(64, 48, QImage::Format_ARGB32);
    f.cImage.fill(0u);
    const unsigned iBefore = CRandom::state();
    p->respawn();
    QVERIFY(CRandom::state() != iBefore);
    QVERIFY(p->getX() >= 0 && p->getX() <= 64);
    // plot() divides by this norm, so it has to be positive once the particle is launched.
    QVERIFY(p->getEnergyNorm() > 0);
}

// No application object is created; drawing into a QImage needs none.
QTEST_APPLESS_MAIN(TestParticles)
#include "tst_particles.moc"
