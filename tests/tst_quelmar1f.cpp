// SPDX-License-Identifier: GPL-3.0-or-later
// The full-screen saver's exit rules, driven with synthetic events on the
// offscreen platform: which input closes a window, the movement counter that
// all windows share, and that a close ends the event loop.

#include "quelmar1f.h"
#include "settings.h"
#include "settingslocation.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Counts the close events a window receives.
class CCloseCounter : public QObject
{
public:
    explicit CCloseCounter(QWidget* _pWindow) { _pWindow->installEventFilter(this); }
    int count() const { return m_iCount; }

protected:
    bool eventFilter(QObject* _pObject, QEvent* _pEvent) override
    {
        if (_pEvent->type() == QEvent::Close)
            ++m_iCount;
        return QObject::eventFilter(_pObject, _pEvent);
    }

private:
    int m_iCount = 0;
};

enum EInput
{
    KeyLetter,
    KeyShift,
    KeyRelease,
    LeftPress,
    RightPress,
    MiddlePress,
    LeftRelease,
    WheelUp,
    WheelDown,
};

void sendMove(QWidget* _pWindow, const int& _iStep)
{
    // A new position every time, as a real pointer would report.
    const QPointF cPos(10 + _iStep % 200, 20 + _iStep % 100);
    QMouseEvent cEvent(QEvent::MouseMove, cPos, _pWindow->mapToGlobal(cPos.toPoint()), Qt::NoButton,
                       Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(_pWindow, &cEvent);
}

void sendInput(QWidget* _pWindow, const int& _iInput)
{
    const QPointF cPos(30, 40);
    const QPointF cGlobal = _pWindow->mapToGlobal(cPos.toPoint());
    switch (_iInput) {
    case KeyLetter:
        QTest::sendKeyEvent(QTest::Press, _pWindow, Qt::Key_A, 'a', Qt::NoModifier);
        break;
    case KeyShift:
        QTest::sendKeyEvent(QTest::Press, _pWindow, Qt::Key_Shift, QString(), Qt::NoModifier);
        break;
    case KeyRelease:
        QTest::sendKeyEvent(QTest::Release, _pWindow, Qt::Key_A, 'a', Qt::NoModifier);
        break;
    case LeftPress:
    case RightPress:
    case MiddlePress: {
        const Qt::MouseButton eButton = _iInput == LeftPress    ? Qt::LeftButton
                                        : _iInput == RightPress ? Qt::RightButton
                                                                : Qt::MiddleButton;
        QMouseEvent cEvent(QEvent::MouseButtonPress, cPos, cGlobal, eButton, eButton, Qt::NoModifier);
        QApplication::sendEvent(_pWindow, &cEvent);
        break;
    }
    case LeftRelease: {
        QMouseEvent cEvent(QEvent::MouseButtonRelease, cPos, cGlobal, Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
        QApplication::sendEvent(_pWindow, &cEvent);
        break;
    }
    case WheelUp:
    case WheelDown: {
        const int iDelta = _iInput == WheelUp ? 120 : -120;
        QWheelEvent cEvent(cPos, cGlobal, QPoint(), QPoint(0, iDelta), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
        QApplication::sendEvent(_pWindow, &cEvent);
        break;
    }
    }
}

} // namespace

class TestQuelmar1F : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void flagAndCursor();
    void input_data();
    void input();
    void movements_data();
    void movements();
    void counterWraps();
    void frameRate();

private:
    std::unique_ptr<Quelmar1F> window();
    int runLoop(const std::function<void()>& _fSend, const std::vector<CCloseCounter*>& _vCounters);
    void windCounterTo(const int& _iValue);

    QTemporaryDir m_cDir;
    QString m_sSettings;
};

void TestQuelmar1F::initTestCase()
{
    QVERIFY(m_cDir.isValid());
    m_sSettings = m_cDir.filePath(QStringLiteral("Quelmar.ini"));
    // A small population keeps every frame short.
    QVERIFY(writeSettings(
        m_sSettings,
        {{QStringLiteral("Particle"), 50}, {QStringLiteral("Mode"), 1}, {QStringLiteral("Scale"), 2}}));
    // Only the window's own quit may end a loop here.
    QApplication::setQuitOnLastWindowClosed(false);
}

// 25 frames a second over ten seconds, as the saver runs: a timer that fires
// a 40 ms interval short or long, or waits 40 ms after a late frame, misses.
void TestQuelmar1F::frameRate()
{
    const std::unique_ptr<Quelmar1F> pWindow = window();
    QVERIFY(QTest::qWaitForWindowExposed(pWindow.get()));
    int iFrames = 0;
    QObject::connect(pWindow.get(), &QtWidget::drawEvent, [&] { ++iFrames; });
    // Past the first frames, then ten seconds counted.
    QTest::qWait(1000);
    iFrames = 0;
    QElapsedTimer cClock;
    cClock.start();
    QTest::qWait(10000);
    const double dRate = iFrames * 1000.0 / static_cast<double>(cClock.elapsed());
    qInfo("%d frames in %lld ms, %.2f a second", iFrames, cClock.elapsed(), dRate);
    QVERIFY2(dRate >= 24.5 && dRate <= 25.5, qPrintable(QString::number(dRate)));
}

std::unique_ptr<Quelmar1F> TestQuelmar1F::window()
{
    useSettingsPath(m_sSettings);
    auto pWindow = std::make_unique<Quelmar1F>(nullptr);
    pWindow->show();
    return pWindow;
}

// Runs _fSend inside the application's event loop. Returns 0 when the loop
// was quit, 1 when no window saw a close, 2 when a window closed without
// quitting the loop.
int TestQuelmar1F::runLoop(const std::function<void()>& _fSend, const std::vector<CCloseCounter*>& _vCounters)
{
    QTimer cGuard;
    cGuard.setSingleShot(true);
    QObject::connect(&cGuard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    QTimer::singleShot(0, [&] {
        _fSend();
        int iCloses = 0;
        for (const CCloseCounter* pCounter : _vCounters)
            iCloses += pCounter->count();
        if (iCloses == 0)
            QCoreApplication::exit(1);
        else
            cGuard.start(5000); // only reached when the quit is missing
    });
    const int iResult = QCoreApplication::exec();
    cGuard.stop();
    return iResult;
}

// Brings the shared counter to _iValue with a window of its own; the closes
// on the way are of no interest.
void TestQuelmar1F::windCounterTo(const int& _iValue)
{
    useSettingsPath(m_sSettings);
    Quelmar1F cScratch(nullptr);
    for (int i = 0; Quelmar1F::movements() != _iValue; ++i)
        sendMove(&cScratch, i);
}

void TestQuelmar1F::flagAndCursor()
{
    QTemporaryDir cDir;
    const QString sSettings = cDir.filePath(QStringLiteral("Quelmar.ini"));
    useSettingsPath(sSettings);
    auto pFirst = std::make_unique<Quelmar1F>(nullptr);
    auto pSecond = std::make_unique<Quelmar1F>(nullptr);
    QCOMPARE(pFirst->cursor().shape(), Qt::BlankCursor);
    QVERIFY(pFirst->hasMouseTracking());
    {
        // The first flag write creates the file with the settings in use.
        QSettings cSettings(sSettings, QSettings::IniFormat);
        QCOMPARE(cSettings.value(QStringLiteral("1F")).toBool(), true);
        QCOMPARE(cSettings.value(QStringLiteral("Particle")).toInt(), 100000);
        QCOMPARE(cSettings.value(QStringLiteral("Mode")).toInt(), 3);
        QCOMPARE(cSettings.value(QStringLiteral("Scale")).toInt(), 1);
    }
    // The first window to go already clears the flag.
    pSecond.reset();
    QCOMPARE(readSetting(sSettings, QStringLiteral("1F")).toBool(), false);
    pFirst.reset();
    QCOMPARE(readSetting(sSettings, QStringLiteral("1F")).toBool(), false);
}

void TestQuelmar1F::input_data()
{
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("closes");
    QTest::newRow("key A") << int(KeyLetter) << true;
    QTest::newRow("key Shift") << int(KeyShift) << true;
    QTest::newRow("left button") << int(LeftPress) << true;
    QTest::newRow("right button") << int(RightPress) << true;
    QTest::newRow("middle button") << int(MiddlePress) << true;
    QTest::newRow("key release") << int(KeyRelease) << false;
    QTest::newRow("button release") << int(LeftRelease) << false;
    QTest::newRow("wheel up") << int(WheelUp) << false;
    QTest::newRow("wheel down") << int(WheelDown) << false;
}

void TestQuelmar1F::input()
{
    QFETCH(int, input);
    QFETCH(bool, closes);
    // No movement has been seen: only the input itself can close.
    windCounterTo(0);
    auto pWindow = window();
    CCloseCounter cCounter(pWindow.get());
    const int iResult = runLoop([&] { sendInput(pWindow.get(), input); }, {&cCounter});
    QCOMPARE(iResult, closes ? 0 : 1);
    QCOMPARE(cCounter.count(), closes ? 1 : 0);
    QCOMPARE(pWindow->isVisible(), !closes);
    // Nothing but movement counts as movement.
    QCOMPARE(int(Quelmar1F::movements()), 0);
}

void TestQuelmar1F::movements_data()
{
    // Each character is one movement event, naming the window that gets it.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("closing"); // the window that closes, -1 for none
    QTest::newRow("eleven on one") << QStringLiteral("00000000000") << -1;
    QTest::newRow("twelve on one") << QStringLiteral("000000000000") << 0;
    QTest::newRow("eleven over two") << QStringLiteral("01010101010") << -1;
    QTest::newRow("six on each") << QStringLiteral("000000111111") << 1;
    QTest::newRow("alternating") << QStringLiteral("101010101010") << 0;
    QTest::newRow("twelfth on the other") << QStringLiteral("000000000001") << 1;
}

void TestQuelmar1F::movements()
{
    QFETCH(QString, moves);
    QFETCH(int, closing);
    windCounterTo(0);
    auto pFirst = window();
    auto pSecond = window();
    CCloseCounter cFirst(pFirst.get());
    CCloseCounter cSecond(pSecond.get());
    int iClosedAt = -1;
    const int iResult = runLoop(
        [&] {
            for (int i = 0; i < moves.size(); ++i) {
                sendMove(moves.at(i) == QLatin1Char('0') ? pFirst.get() : pSecond.get(), i);
                if (iClosedAt < 0 && cFirst.count() + cSecond.count() > 0)
                    iClosedAt = i;
            }
        },
        {&cFirst, &cSecond});
    QCOMPARE(int(Quelmar1F::movements()), moves.size());
    if (closing < 0) {
        QCOMPARE(iResult, 1);
        QCOMPARE(iClosedAt, -1);
        return;
    }
    QCOMPARE(iResult, 0);
    QCOMPARE(iClosedAt, 11);
    QCOMPARE(cFirst.count(), closing == 0 ? 1 : 0);
    QCOMPARE(cSecond.count(), closing == 1 ? 1 : 0);
}

void TestQuelmar1F::counterWraps()
{
    // The count is a byte: after 256 movements the next eleven go unnoticed
    // again, and every movement from the twelfth up to the wrap closes.
    windCounterTo(0);
    auto pWindow = window();
    CCloseCounter cCounter(pWindow.get());
    std::vector<int> vCloses;
    for (int i = 0; i < 256 + 12; ++i) {
        const int iBefore = cCounter.count();
        sendMove(pWindow.get(), i);
        if (cCounter.count() != iBefore)
            vCloses.push_back(i);
    }
    QCOMPARE(int(vCloses.size()), 256 - 11 + 1);
    QCOMPARE(vCloses.front(), 11);
    QCOMPARE(vCloses.at(vCloses.size() - 2), 255);
    QCOMPARE(vCloses.back(), 256 + 11);
}

QTEST_MAIN(TestQuelmar1F)
#include "tst_quelmar1f.moc"
