// SPDX-License-Identifier: GPL-3.0-or-later
// The frame clock alone, on a fake window and a fake time: sequences of what
// a window system and a compositor do (shows, exposes, frame callbacks that
// come, come late or never, stalls, windows made anew) and the frames each
// must give. The fake window keeps Qt's Wayland rule that a requestUpdate()
// while one is pending is ignored, and that a pending one is delivered only
// after a commit once the compositor answers again.

#include "cframeclock.h"

#include <QtTest>
#include <limits>

namespace {

const qint64 kNever = std::numeric_limits<qint64>::max();

class CFakeWorld : public CFrameClock::CWindow, public CFrameClock::CTime
{
public:
    CFrameClock m_cClock{*this, *this};

    // The window.
    quintptr m_iWindow = 1;
    bool m_bShown = false;
    bool m_bExposed = false;
    bool m_bSeen = true;
    bool m_bPaced = false;
    // The compositor: how long it takes to answer, -1 for never (stopped).
    qint64 m_iAnswerMs = 10;
    bool m_bPending = false; // a request made, not delivered
    qint64 m_iAnswer = kNever;
    // The time.
    qint64 m_iNow = 0;
    qint64 m_iTimer = kNever;
    // What the clock did.
    int m_iFrames = 0;
    int m_iWakes = 0;
    int m_iLooks = 0;

    quintptr watch() override { return m_iWindow; }
    bool isShown() override { return m_bShown; }
    bool isExposed() override { return m_bExposed; }
    bool canBeSeen() override
    {
        ++m_iLooks;
        return m_bSeen;
    }
    bool isPaced() override { return m_bPaced; }
    void requestUpdate() override
    {
        if (m_bPending)
            return;
        m_bPending = true;
        answerIn();
    }
    void drawFrame() override
    {
        ++m_iFrames;
        // The commit asks for a callback, which brings a pending request.
        if (m_bPending && m_iAnswer == kNever)
            answerIn();
    }
    qint64 now() override { return m_iNow; }
    void start(const qint64& _iMs) override { m_iTimer = m_iNow + _iMs; }
    void stop() override { m_iTimer = kNever; }

    void answerIn() { m_iAnswer = m_iAnswerMs < 0 ? kNever : m_iNow + m_iAnswerMs; }

    // Runs what is due before _iUntil (or at it too, with _bAt), each at its
    // time or now if late.
    void runUntil(const qint64& _iUntil, const bool& _bAt = false)
    {
        for (;;) {
            const qint64 iNext = qMin(m_iTimer, m_iAnswer);
            if (iNext > _iUntil || (iNext == _iUntil && !_bAt))
                break;
            m_iNow = qMax(m_iNow, iNext);
            if (m_iAnswer == iNext) {
                m_iAnswer = kNever;
                m_bPending = false;
                m_cClock.updateRequest();
            } else {
                m_iTimer = kNever;
                ++m_iWakes;
                m_cClock.timeout();
            }
        }
        m_iNow = qMax(m_iNow, _iUntil);
    }
};

} // namespace

class TestFrameClock : public QObject
{
    Q_OBJECT

private slots:
    void frames_data();
    void frames();
    void heldCostsNothing();
};

void TestFrameClock::frames_data()
{
    // A script of steps, and checks of what the clock did in the step
    // before them: "f=N" frames (or "f=A-B"), "w=N" wake-ups, "looks=N"
    // questions to canBeSeen(). Steps: "paced" (a Wayland
    // compositor), "show"/"hide", "expose"/"unexpose" (with Qt's expose
    // event), "silent-expose" (without one), "wait:MS" (events come at
    // their time), "stall:MS" (none come, then the late ones at once: the
    // process or the whole machine stopped), "answer:MS" (the compositor's
    // callbacks take MS, -1 for never: stopped, a powered-off output; a
    // request pending is lost), "recreate" (a new native window, its pending
    // request and expose lost), "unseen"/"seen" (canBeSeen()'s answer, not
    // told), "reconsider", "hold"/"release", "stop".
    QTest::addColumn<QString>("script");
    const QString sRun = QStringLiteral("show expose wait:1000 f=25 ");
    QTest::newRow("25 a second") << sRun + QStringLiteral("wait:1000 f=25 wait:1000 f=25");
    QTest::newRow("paced: 25 a second") << QStringLiteral("paced ") + sRun + QStringLiteral("wait:1000 f=25");
    QTest::newRow("not shown") << QStringLiteral("expose wait:3000 f=0 w=0 show wait:1000 f=25");
    QTest::newRow("shown, not exposed: looked at")
        << QStringLiteral("show wait:3500 f=0 w=3 expose wait:1000 f=25");
    QTest::newRow("hidden, shown") << sRun + QStringLiteral("hide wait:3000 f=0 w=0 show wait:1000 f=25");
    QTest::newRow("unexposed, re-exposed")
        << sRun + QStringLiteral("unexpose wait:3000 f=0 w=2-3 expose wait:1000 f=25");
    QTest::newRow("expose lost") << sRun +
                                        QStringLiteral("unexpose wait:500 silent-expose wait:2000 f=24-38");
    QTest::newRow("paced: unexposed, re-exposed")
        << QStringLiteral("paced ") + sRun +
               QStringLiteral("unexpose wait:3000 f=0 expose wait:1000 f=24-25");
    // The callback lost while the window is exposed: a few frames a second
    // by the timer, then 25 again once the compositor answers.
    QTest::newRow("paced: update request lost")
        << QStringLiteral("paced ") + sRun +
               QStringLiteral("answer:-1 wait:1000 f=3-5 answer:10 wait:500 wait:1000 f=24-25");
    QTest::newRow("paced: update request late")
        << QStringLiteral("paced ") + sRun +
               QStringLiteral("answer:400 wait:2000 f=4-10 answer:10 wait:1000 wait:1000 f=24-25");
    // A compositor stopped: no callbacks, Qt marks the window unexposed
    // after 100 ms; continued, it exposes the window again, with the
    // clock's request still pending.
    for (const int iStallMs : {300, 5000, 30000})
        QTest::newRow(qPrintable(QStringLiteral("paced: compositor stopped %1 ms").arg(iStallMs)))
            << QStringLiteral("paced ") + sRun +
                   QStringLiteral(
                       "answer:-1 wait:100 unexpose wait:%1 f=0-3 answer:10 expose wait:1000 f=18-25 "
                       "wait:1000 f=25")
                       .arg(iStallMs);
    for (const int iStallMs : {300, 5000, 30000})
        QTest::newRow(qPrintable(QStringLiteral("stall of %1 ms").arg(iStallMs)))
            << sRun + QStringLiteral("stall:%1 wait:1 wait:1000 f=25").arg(iStallMs);
    QTest::newRow("paced: stall of 5000 ms")
        << QStringLiteral("paced ") + sRun + QStringLiteral("stall:5000 wait:1 wait:1000 f=24-25");
    // Late by up to half a second, the frames are made up; later, not.
    QTest::newRow("catch-up after 200 ms") << sRun + QStringLiteral("stall:200 f=6 wait:800 f=19");
    QTest::newRow("catch-up after 600 ms") << sRun + QStringLiteral("stall:600 f=1 wait:400 f=9");
    QTest::newRow("window re-created")
        << sRun + QStringLiteral(
                      "recreate wait:1000 f=25 unexpose recreate wait:200 silent-expose wait:2000 f=24-45");
    QTest::newRow("paced: window re-created")
        << QStringLiteral("paced ") + sRun +
               QStringLiteral("wait:5 recreate wait:1000 f=18-25 wait:1000 f=25");
    QTest::newRow("canBeSeen false, then true")
        << sRun + QStringLiteral(
                      "unseen wait:1000 f=0-25 wait:3000 f=0 w=3 seen wait:1000 f=0-25 wait:1000 f=25");
    QTest::newRow("canBeSeen asked once a second") << sRun + QStringLiteral("wait:3000 looks=3");
    QTest::newRow("canBeSeen asked on reconsider")
        << sRun + QStringLiteral("unseen reconsider wait:1000 f=0 seen reconsider wait:1000 f=25");
    QTest::newRow("canBeSeen asked on an expose")
        << sRun + QStringLiteral("unseen expose wait:1000 f=0 seen expose wait:1000 f=25");
    QTest::newRow("held, released")
        << sRun + QStringLiteral("hold wait:5000 f=0 w=0 release wait:1000 f=25 wait:1000 f=25");
    QTest::newRow("paced: held, released")
        << QStringLiteral("paced ") + sRun +
               QStringLiteral("hold wait:5000 f=0 w=0 release wait:1000 f=24-25");
    QTest::newRow("held while unexposed")
        << sRun + QStringLiteral("unexpose hold expose wait:3000 f=0 w=0 release wait:1000 f=25");
    QTest::newRow("stopped") << sRun + QStringLiteral("stop expose reconsider wait:5000 f=0 w=0");
}

void TestFrameClock::frames()
{
    QFETCH(QString, script);
    CFakeWorld cWorld;
    CFrameClock& cClock = cWorld.m_cClock;
    int iFrames = 0;
    int iWakes = 0;
    int iLooks = 0;
    const auto within = [](const QString& _sRange, const int& _iValue) {
        const QStringList vRange = _sRange.split(QLatin1Char('-'));
        return _iValue >= vRange.first().toInt() && _iValue <= vRange.last().toInt();
    };
    for (const QString& sStep : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString sName = sStep.section(QRegularExpression(QStringLiteral("[:=]")), 0, 0);
        const QString sValue = sStep.section(QRegularExpression(QStringLiteral("[:=]")), 1);
        const QString sWhere = QStringLiteral("%1 at %2 ms: ").arg(sStep).arg(cWorld.m_iNow);
        const bool bCheck = sStep.contains(QLatin1Char('='));
        if (!bCheck) {
            iFrames = cWorld.m_iFrames;
            iWakes = cWorld.m_iWakes;
            iLooks = cWorld.m_iLooks;
        }
        if (sName == QLatin1String("f")) {
            QVERIFY2(within(sValue, cWorld.m_iFrames - iFrames),
                     qPrintable(sWhere + QString::number(cWorld.m_iFrames - iFrames)));
        } else if (sName == QLatin1String("w")) {
            QVERIFY2(within(sValue, cWorld.m_iWakes - iWakes),
                     qPrintable(sWhere + QString::number(cWorld.m_iWakes - iWakes)));
        } else if (sName == QLatin1String("looks")) {
            QVERIFY2(within(sValue, cWorld.m_iLooks - iLooks),
                     qPrintable(sWhere + QString::number(cWorld.m_iLooks - iLooks)));
        } else if (sName == QLatin1String("paced")) {
            cWorld.m_bPaced = true;
        } else if (sName == QLatin1String("show") || sName == QLatin1String("hide")) {
            cWorld.m_bShown = sName == QLatin1String("show");
            cClock.changed();
        } else if (sName == QLatin1String("expose") || sName == QLatin1String("unexpose")) {
            cWorld.m_bExposed = sName == QLatin1String("expose");
            cClock.exposed();
        } else if (sName == QLatin1String("silent-expose")) {
            cWorld.m_bExposed = true;
        } else if (sName == QLatin1String("wait")) {
            cWorld.runUntil(cWorld.m_iNow + sValue.toInt());
        } else if (sName == QLatin1String("stall")) {
            cWorld.m_iNow += sValue.toInt();
            cWorld.runUntil(cWorld.m_iNow, true);
        } else if (sName == QLatin1String("answer")) {
            cWorld.m_iAnswerMs = sValue.toInt();
            if (cWorld.m_iAnswerMs < 0)
                cWorld.m_iAnswer = kNever;
        } else if (sName == QLatin1String("recreate")) {
            ++cWorld.m_iWindow;
            cWorld.m_bPending = false;
            cWorld.m_iAnswer = kNever;
        } else if (sName == QLatin1String("unseen") || sName == QLatin1String("seen")) {
            cWorld.m_bSeen = sName == QLatin1String("seen");
        } else if (sName == QLatin1String("reconsider")) {
            cClock.reconsider();
        } else if (sName == QLatin1String("hold") || sName == QLatin1String("release")) {
            cClock.setHeld(sName == QLatin1String("hold"));
            QCOMPARE(cClock.isHeld(), sName == QLatin1String("hold"));
        } else if (sName == QLatin1String("stop")) {
            cClock.stop();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + sStep));
        }
    }
}

// Held, the clock leaves no timer running and asks nothing of the window,
// whatever the window does meanwhile.
void TestFrameClock::heldCostsNothing()
{
    CFakeWorld cWorld;
    cWorld.m_bPaced = true;
    cWorld.m_bShown = cWorld.m_bExposed = true;
    cWorld.m_cClock.changed();
    cWorld.runUntil(1000);
    QVERIFY(cWorld.m_cClock.isAnimating());
    cWorld.m_cClock.setHeld(true);
    QCOMPARE(cWorld.m_cClock.state(), CFrameClock::State::Held);
    QCOMPARE(cWorld.m_iTimer, kNever);
    const int iLooks = cWorld.m_iLooks;
    cWorld.m_cClock.exposed();
    cWorld.m_cClock.reconsider();
    cWorld.m_cClock.changed();
    QVERIFY(!cWorld.m_cClock.updateRequest());
    QCOMPARE(cWorld.m_iTimer, kNever);
    QCOMPARE(cWorld.m_iLooks, iLooks);
    QVERIFY(!cWorld.m_cClock.isAnimating());
}

QTEST_GUILESS_MAIN(TestFrameClock)
#include "tst_frameclock.moc"
