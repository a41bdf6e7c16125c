// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog as a user meets it: the real program started with no
// argument on a private X server, looked at through screenshots and driven
// with xdotool. The controls are found in the screenshot the way a person
// finds them: the animation is the large dark area, the slider groove and
// the two combo boxes are the framed boxes below it, the buttons carry the
// style's red cross and green tick.

#include "ccolorscale.h"
#include "pixels.h"
#include "programrun.h"
#include "settings.h"
#include "wait.h"

#include <QtTest>
#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

bool isOutline(const QRgb& _iPixel)
{
    const int r = qRed(_iPixel), g = qGreen(_iPixel), b = qBlue(_iPixel);
    return std::max({r, g, b}) - std::min({r, g, b}) <= 6 && r >= 140 && r <= 200;
}

bool isDark(const QRgb& _iPixel)
{
    return std::max({qRed(_iPixel), qGreen(_iPixel), qBlue(_iPixel)}) < 60;
}

// The icons of the standard buttons.
bool isCancelIcon(const QRgb& _iPixel)
{
    return qRed(_iPixel) >= 140 && qRed(_iPixel) - qGreen(_iPixel) >= 60 &&
           qRed(_iPixel) - qBlue(_iPixel) >= 60;
}

bool isOkIcon(const QRgb& _iPixel)
{
    return qGreen(_iPixel) <= 200 && qGreen(_iPixel) - qRed(_iPixel) >= 10 &&
           qGreen(_iPixel) - qBlue(_iPixel) >= 20;
}

// Where the dialog's parts are, in window coordinates.
struct CLayout
{
    QRect preview;
    QRect slider; // the groove
    QRect modeBox;
    QRect scaleBox;
    QRect onBatteryBox;
    QRect monitorsBox;
    QPoint ok;
    QPoint cancel;
    bool valid = false;
};

// The longest run of indexes for which _fTest holds.
QPair<int, int> longestRun(const int& _iCount, const std::function<bool(int)>& _fTest)
{
    QPair<int, int> cBest(-1, -2);
    int iStart = -1;
    for (int i = 0; i <= _iCount; ++i) {
        if (i < _iCount && _fTest(i)) {
            if (iStart < 0)
                iStart = i;
        } else if (iStart >= 0) {
            if (i - 1 - iStart > cBest.second - cBest.first)
                cBest = qMakePair(iStart, i - 1);
            iStart = -1;
        }
    }
    return cBest;
}

CLayout findLayout(const QImage& _cImage)
{
    CLayout c;
    const int w = _cImage.width(), h = _cImage.height();
    // The animation: rows, then columns, that are mostly dark.
    const QPair<int, int> cRows = longestRun(h, [&](int y) {
        int n = 0;
        for (int x = w / 4; x < 3 * w / 4; ++x)
            n += isDark(_cImage.pixel(x, y)) ? 1 : 0;
        return n > w / 8;
    });
    if (cRows.first < 0)
        return c;
    const QPair<int, int> cColumns = longestRun(w, [&](int x) {
        int n = 0;
        for (int y = cRows.first; y <= cRows.second; ++y)
            n += isDark(_cImage.pixel(x, y)) ? 1 : 0;
        return n > (cRows.second - cRows.first) / 2;
    });
    c.preview = QRect(QPoint(cColumns.first, cRows.first), QPoint(cColumns.second, cRows.second));

    // Down a column through the controls: the groove, the mode box, the
    // scale box, the on-battery box and the monitors box each show a frame
    // line on top and at the bottom. A column that meets a tick mark shows
    // more lines; try the next one.
    const int cx = c.preview.center().x();
    QVector<int> vLines;
    int x = cx;
    for (const int dx : {0, 5, 11, -7, 17, -13, 23}) {
        x = cx + dx;
        vLines.clear();
        for (int y = c.preview.bottom() + 1; y < h; ++y)
            if (isOutline(_cImage.pixel(x, y)))
                vLines << y;
        if (vLines.size() == 10)
            break;
    }
    if (vLines.size() != 10)
        return c;
    // The frames of the combo boxes left and right of that column, on a row
    // just below their top edge where no text is drawn.
    auto span = [&](const int& _iY) {
        int l = x, r = x;
        while (l > 0 && !isOutline(_cImage.pixel(l, _iY)))
            --l;
        while (r < w - 1 && !isOutline(_cImage.pixel(r, _iY)))
            ++r;
        return qMakePair(l, r);
    };
    const QPair<int, int> cMode = span(vLines[2] + 3);
    const QPair<int, int> cScale = span(vLines[4] + 3);
    const QPair<int, int> cOnBattery = span(vLines[6] + 3);
    const QPair<int, int> cMonitors = span(vLines[8] + 3);
    c.slider = QRect(QPoint(cMode.first, vLines[0]), QPoint(cMode.second, vLines[1]));
    c.modeBox = QRect(QPoint(cMode.first, vLines[2]), QPoint(cMode.second, vLines[3]));
    c.scaleBox = QRect(QPoint(cScale.first, vLines[4]), QPoint(cScale.second, vLines[5]));
    c.onBatteryBox = QRect(QPoint(cOnBattery.first, vLines[6]), QPoint(cOnBattery.second, vLines[7]));
    c.monitorsBox = QRect(QPoint(cMonitors.first, vLines[8]), QPoint(cMonitors.second, vLines[9]));
    const QRect cBelow(0, vLines[9] + 1, w, h - vLines[9] - 1);
    c.ok = centroid(_cImage, isOkIcon, cBelow);
    c.cancel = centroid(_cImage, isCancelIcon, cBelow);
    c.valid = c.ok.x() >= 0 && c.cancel.x() >= 0;
    return c;
}

// The program under test on an X server of its own, by default with room
// for the dialog at 192 dpi, started with no argument.
class CDialogRun : public CProgramRun
{
public:
    CDialogRun(const int& _iParticle, const int& _iMode, const int& _iScale,
               const QSize& _cScreen = QSize(1600, 1200))
    {
        if (!CProgramRun::isValid() || !server().startXvfb(_cScreen) ||
            !writeSettings({{"Particle", _iParticle}, {"Mode", _iMode}, {"Scale", _iScale}}))
            return;
        m_pProcess = start({});
        if (!m_pProcess->waitForStarted(10000))
            return;
        waitUntil([&] { return !visibleWindows().isEmpty(); });
        const QStringList vWindows = visibleWindows();
        if (!vWindows.isEmpty())
            m_sWindow = vWindows.first();
    }

    bool isValid() const { return CProgramRun::isValid() && !m_sWindow.isEmpty(); }
    QProcess* process() const { return m_pProcess; }
    QString window() const { return m_sWindow; }

    QStringList visibleWindows() const { return server().visibleWindows(m_pProcess->processId()); }

    QImage grab() const { return server().grab(m_sWindow); }

    // Waits until the dialog's parts are found in its picture and at least
    // _iGreen "Green" particles show in the preview; the picture and the
    // parts in _cShot and _cLayout.
    bool waitLayout(const int& _iGreen, QImage& _cShot, CLayout& _cLayout) const
    {
        return waitUntil([&] {
            _cShot = grab();
            _cLayout = findLayout(_cShot);
            return _cLayout.valid && countPixels(_cShot, isGreen, _cLayout.preview) > _iGreen;
        });
    }

    // A point of the dialog's window, on the screen.
    QPoint global(const QPoint& _cPoint) const { return server().geometry(m_sWindow).topLeft() + _cPoint; }

    void click(const QPoint& _cPoint) const
    {
        const QPoint p = global(_cPoint);
        server().xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }

    // The open list of a combo box: a second visible window.
    QString popup() const
    {
        QString sPopup;
        waitUntil(
            [&] {
                for (const QString& s : visibleWindows())
                    if (s != m_sWindow)
                        sPopup = s;
                return !sPopup.isEmpty();
            },
            5000);
        return sPopup;
    }

    // Opens the combo box and clicks item _iItem of its _iCount.
    bool pick(const QRect& _cBox, const int& _iItem, const int& _iCount) const
    {
        click(_cBox.center());
        const QString sPopup = popup();
        if (sPopup.isEmpty())
            return false;
        const QRect cList = server().geometry(sPopup);
        const int y = cList.top() + (2 * _iItem + 1) * cList.height() / (2 * _iCount);
        server().xdotool({"mousemove", QString::number(cList.left() + 10), QString::number(y), "click", "1"});
        return waitUntil([&] { return visibleWindows().size() == 1; }, 5000);
    }

private:
    QProcess* m_pProcess = nullptr;
    QString m_sWindow;
};

} // namespace

class TestDialogX11 : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void looks_data();
    void looks();
    void closeButtons_data();
    void closeButtons();
    void stopSignals_data();
    void stopSignals();
    void typedCount_data();
    void typedCount();
    void monitorsByKeys_data();
    void monitorsByKeys();
    void fitsSmallScreen();

private:
};

void TestDialogX11::cleanup()
{
    qunsetenv("QT_FONT_DPI");
}

void TestDialogX11::looks_data()
{
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("192 dpi") << 192;
}

void TestDialogX11::looks()
{
    QFETCH(int, dpi);
    qputenv("QT_FONT_DPI", QByteArray::number(dpi));
    CDialogRun cRun(20000, 3, 3);
    QVERIFY(cRun.isValid());
    QVERIFY(readSetting(cRun.settingsPath(), "3F").toBool());

    QImage cShot;
    CLayout c;
    QVERIFY(cRun.waitLayout(500, cShot, c));
    // Four inches by two and a half at least.
    QVERIFY2(c.preview.width() >= 4 * dpi && c.preview.height() >= 5 * dpi / 2,
             qPrintable(QStringLiteral("%1x%2").arg(c.preview.width()).arg(c.preview.height())));

    // White credit lines over the animation, centred; "Green" particles
    // around and between them.
    const int iWhite = countPixels(cShot, isWhite, c.preview);
    QVERIFY2(iWhite > dpi * dpi / 10, qPrintable(QString::number(iWhite)));
    QVERIFY(std::abs(centroid(cShot, isWhite, c.preview).x() - c.preview.center().x()) <
            c.preview.width() / 10);
    const QRect cTitleBand(c.preview.left(), c.preview.top(), c.preview.width(), c.preview.height() / 4);
    QVERIFY(countPixels(cShot, isWhite, cTitleBand) > 0);
    QVERIFY(countPixels(cShot, isGreen, cTitleBand) > 0);
    QCOMPARE(countPixels(cShot, isRed, c.preview), 0);

    // The closed scale box shows the "Green" bar right of its text.
    const int iBar = countPixels(cShot, isGreen, c.scaleBox);
    QVERIFY2(iBar > c.scaleBox.width() * c.scaleBox.height() / 3, qPrintable(QString::number(iBar)));
    QVERIFY(centroid(cShot, isGreen, c.scaleBox).x() > c.scaleBox.center().x());
    QCOMPARE(countPixels(cShot, isGreen, c.modeBox), 0);

    // The open list: every item but the highlighted current one ends its bar
    // in the last colour of its own scale.
    cRun.click(c.scaleBox.center());
    const QString sPopup = cRun.popup();
    QVERIFY(!sPopup.isEmpty());
    QTest::qWait(300);
    const QImage cList = cRun.server().grab(sPopup);
    QVERIFY(!cList.isNull());
    for (int i = 0; i < CColorScale::Count; ++i) {
        if (i == 3)
            continue;
        const QPoint p(cList.width() - 4, (2 * i + 1) * cList.height() / 24);
        const QRgb iEnd = CColorScale::createStops(i).back().m_iColor;
        QVERIFY2(distance(cList.pixel(p), iEnd) < 48, qPrintable(CColorScale::name(i)));
        // The names sit left of the bars, on the white of the list.
        QVERIFY(isWhite(cList.pixel(2, p.y() - cList.height() / 48)));
    }
    // Escape closes the list, a second one the dialog, which stores nothing.
    cRun.server().xdotool({"key", "Escape"});
    QVERIFY(waitUntil([&] { return cRun.visibleWindows().size() == 1; }, 5000));
    cRun.server().xdotool({"key", "Escape"});
    QCOMPARE(exitProblem(cRun.process(), 0, 10000), QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()), QStringLiteral("20000 3 3 false"));
}

void TestDialogX11::closeButtons_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void TestDialogX11::closeButtons()
{
    QFETCH(bool, ok);
    CDialogRun cRun(3000, 3, 3);
    QVERIFY(cRun.isValid());
    QImage cShot;
    CLayout c;
    QVERIFY(cRun.waitLayout(100, cShot, c));

    // "Red" from the scale box: the particles turn red at once.
    QVERIFY(cRun.pick(c.scaleBox, 7, CColorScale::Count));
    QVERIFY(waitUntil([&] {
        cShot = cRun.grab();
        return countPixels(cShot, isRed, c.preview) > 100 && countPixels(cShot, isGreen, c.preview) == 0;
    }));
    QVERIFY(countPixels(cShot, isRed, c.scaleBox) > 0);

    // "Fountain" from the mode box, "Black" from the on-battery box, as
    // wide as the others.
    QVERIFY(cRun.pick(c.modeBox, 1, 4));
    QCOMPARE(c.onBatteryBox.left(), c.scaleBox.left());
    QCOMPARE(c.onBatteryBox.width(), c.scaleBox.width());
    QVERIFY(cRun.pick(c.onBatteryBox, 1, 2));

    // Drag the slider's handle from its left end past the right end: the
    // preview fills with particles.
    const int iLit = countPixels(cShot, isRed, c.preview);
    const QPoint cFrom = cRun.global(QPoint(c.slider.left() + 4, c.slider.center().y()));
    const QPoint cTo = cRun.global(QPoint(c.slider.right() + 40, c.slider.center().y()));
    QStringList vDrag = {"mousemove", QString::number(cFrom.x()), QString::number(cFrom.y()), "mousedown",
                         "1"};
    for (int i = 1; i <= 10; ++i)
        vDrag << "sleep"
              << "0.05"
              << "mousemove" << QString::number(cFrom.x() + (cTo.x() - cFrom.x()) * i / 10)
              << QString::number(cFrom.y());
    vDrag << "sleep"
          << "0.2"
          << "mouseup"
          << "1";
    QCOMPARE(cRun.server().xdotool(vDrag), 0);
    QVERIFY(waitUntil([&] {
        cShot = cRun.grab();
        return countPixels(cShot, isRed, c.preview) > 4 * iLit;
    }));

    // Nothing is stored before the dialog closes.
    QCOMPARE(dialogKeys(cRun.settingsPath()), QStringLiteral("3000 3 3 true"));

    cRun.click(ok ? c.ok : c.cancel);
    QCOMPARE(exitProblem(cRun.process(), 0, 20000), QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()),
             ok ? QStringLiteral("500000 1 7 false") : QStringLiteral("3000 3 3 false"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("OnBattery")),
             ok ? QStringLiteral("black") : QString());
}

void TestDialogX11::stopSignals_data()
{
    QTest::addColumn<int>("iSignal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// A stop request closes the dialog as Cancel does: status 0, nothing
// stored, "3F" withdrawn.
void TestDialogX11::stopSignals()
{
    QFETCH(int, iSignal);
    CDialogRun cRun(3000, 3, 3);
    QVERIFY(cRun.isValid());
    QVERIFY(readSetting(cRun.settingsPath(), "3F").toBool());
    QCOMPARE(::kill(static_cast<pid_t>(cRun.process()->processId()), iSignal), 0);
    QCOMPARE(exitProblem(cRun.process(), 0, 10000), QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()), QStringLiteral("3000 3 3 false"));
}

void TestDialogX11::typedCount_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<QString>("stored");
    QTest::newRow("600000, past the maximum") << "600000" << true << "500000 3 3 false";
    QTest::newRow("999999") << "999999" << true << "500000 3 3 false";
    QTest::newRow("500,000 with its separator") << "500,000" << true << "500000 3 3 false";
    QTest::newRow("123456") << "123456" << true << "123456 3 3 false";
    QTest::newRow("0") << "0" << false << "3000 3 3 false";
    QTest::newRow("empty") << "" << false << "3000 3 3 false";
}

// Typed by keys into the count box and entered with Return, which as in any
// dialog presses OK: a count past the maximum is stored as the maximum, not
// as the number left when the box drops the last keystroke; a count that
// cannot be entered keeps the dialog open and says why beside the box.
void TestDialogX11::typedCount()
{
    QFETCH(QString, typed);
    QFETCH(bool, entered);
    QFETCH(QString, stored);
    CDialogRun cRun(3000, 3, 3);
    QVERIFY(cRun.isValid());
    QImage cShot;
    CLayout c;
    QVERIFY(cRun.waitLayout(100, cShot, c));
    // The box right of the slider ends where the mode box ends.
    const QPoint cBox = cRun.global(QPoint(c.modeBox.right() - 40, c.slider.center().y()));
    QStringList vKeys = {
        "mousemove", QString::number(cBox.x()), QString::number(cBox.y()), "click", "1", "key", "ctrl+a",
        "BackSpace"};
    if (!typed.isEmpty())
        vKeys << "type" << typed;
    QCOMPARE(cRun.server().xdotool(vKeys), 0);
    // Return on its own: one right after "type" in the same call can go
    // before the typed keys are taken.
    QTest::qWait(200);
    QCOMPARE(cRun.server().xdotool({"key", "Return"}), 0);
    if (!entered) {
        // The tip: a second window of the program's.
        QVERIFY(waitUntil([&] { return cRun.visibleWindows().size() == 2; }, 5000));
        QTest::qWait(300);
        QVERIFY(cRun.process()->state() == QProcess::Running);
        QCOMPARE(dialogKeys(cRun.settingsPath()), QStringLiteral("3000 3 3 true"));
        cRun.server().xdotool({"key", "Escape"});
    }
    QCOMPARE(exitProblem(cRun.process(), 0, 10000), QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()), stored);
}

void TestDialogX11::monitorsByKeys_data()
{
    // Keys in the open list of the monitors box, which opens on "Each", and
    // the key OK stores then (null: none, as nothing was chosen).
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Down, Down: Span") << QStringList{"Down", "Down", "Return"} << QStringLiteral("span");
    QTest::newRow("End: Main") << QStringList{"End", "Return"} << QStringLiteral("main");
    QTest::newRow("typed s: Same") << QStringList{"s", "Return"} << QStringLiteral("same");
    QTest::newRow("Escape: nothing chosen") << QStringList{"Down", "Escape"} << QString();
}

// The monitors box driven by keys as a user does once its list is open;
// Return then presses OK, which stores the choice beside the others.
void TestDialogX11::monitorsByKeys()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, stored);
    CDialogRun cRun(3000, 3, 3);
    QVERIFY(cRun.isValid());
    QImage cShot;
    CLayout c;
    QVERIFY(cRun.waitLayout(100, cShot, c));
    QCOMPARE(c.monitorsBox.left(), c.scaleBox.left());
    QCOMPARE(c.monitorsBox.width(), c.scaleBox.width());
    cRun.click(c.monitorsBox.center());
    QVERIFY(!cRun.popup().isEmpty());
    for (const QString& sKey : keys)
        QCOMPARE(cRun.server().xdotool({"key", sKey}), 0);
    QVERIFY(waitUntil([&] { return cRun.visibleWindows().size() == 1; }, 5000));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("Monitors")), QString());
    QCOMPARE(cRun.server().xdotool({"key", "Return"}), 0);
    QCOMPARE(exitProblem(cRun.process(), 0, 10000), QString());
    QCOMPARE(dialogKeys(cRun.settingsPath()), QStringLiteral("3000 3 3 false"));
    QCOMPARE(settingText(cRun.settingsPath(), QStringLiteral("Monitors")), stored);
}

// At 192 dpi on a 1024x768 screen the preview gives way: the whole dialog,
// OK and Cancel with it, is on the screen.
void TestDialogX11::fitsSmallScreen()
{
    qputenv("QT_FONT_DPI", "192");
    CDialogRun cRun(3000, 3, 3, QSize(1024, 768));
    QVERIFY(cRun.isValid());
    QImage cShot;
    CLayout c;
    QVERIFY(cRun.waitLayout(100, cShot, c));
    const QRect cScreen(0, 0, 1024, 768);
    const QRect cWindow = cRun.server().geometry(cRun.window());
    QVERIFY2(cScreen.contains(cWindow), qPrintable(QStringLiteral("%1x%2+%3+%4")
                                                       .arg(cWindow.width())
                                                       .arg(cWindow.height())
                                                       .arg(cWindow.x())
                                                       .arg(cWindow.y())));
    QVERIFY(cScreen.contains(cRun.global(c.ok)));
    QVERIFY(cScreen.contains(cRun.global(c.cancel)));
    cRun.click(c.ok);
    QCOMPARE(exitProblem(cRun.process(), 0, 10000), QString());
}

QTEST_MAIN(TestDialogX11)
#include "tst_dialog_x11.moc"
