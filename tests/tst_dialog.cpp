// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccolorscale.h"
#include "cparticle4.h"
#include "files.h"
#include "qtcomboboxscale.h"
#include "qtsystem.h"
#include "quelmar3f.h"
#include "settings.h"
#include "settingslocation.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// Accepts the message boxes that come up while it lives, keeping the text
// and the reason of the last one.
class CMessageWatch
{
public:
    CMessageWatch()
    {
        QObject::connect(&m_cTimer, &QTimer::timeout, [this] {
            if (QMessageBox* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_sText = pBox->text();
                m_sReason = pBox->informativeText();
                pBox->accept();
            }
        });
        m_cTimer.start(20);
    }
    QString text() const { return m_sText; }
    QString reason() const { return m_sReason; }

private:
    QTimer m_cTimer;
    QString m_sText;
    QString m_sReason;
};

// The dialog's controls, found by kind: the on-battery and monitors boxes are
// the buddies of their labels, the mode box the combo box that is none of
// them nor the scale box.
struct CControls
{
    explicit CControls(Quelmar3F& _cDialog)
    {
        pSystem = _cDialog.findChild<QtSystem*>();
        pSlider = _cDialog.findChild<QSlider*>();
        pCount = _cDialog.findChild<QSpinBox*>();
        pScaleBox = _cDialog.findChild<QtComboBoxScale*>();
        for (QLabel* pLabel : _cDialog.findChildren<QLabel*>())
            if (pLabel->text() == QLatin1String("On battery:"))
                pOnBatteryBox = qobject_cast<QComboBox*>(pLabel->buddy());
            else if (pLabel->text() == QLatin1String("Monitors:"))
                pMonitorsBox = qobject_cast<QComboBox*>(pLabel->buddy());
        for (QComboBox* pBox : _cDialog.findChildren<QComboBox*>())
            if (pBox != pScaleBox && pBox != pOnBatteryBox && pBox != pMonitorsBox)
                pModeBox = pBox;
        QDialogButtonBox* pButtons = _cDialog.findChild<QDialogButtonBox*>();
        pOk = pButtons->button(QDialogButtonBox::Ok);
        pCancel = pButtons->button(QDialogButtonBox::Cancel);
    }
    QtSystem* pSystem = nullptr;
    QSlider* pSlider = nullptr;
    QSpinBox* pCount = nullptr;
    QComboBox* pModeBox = nullptr;
    QtComboBoxScale* pScaleBox = nullptr;
    QComboBox* pOnBatteryBox = nullptr;
    QComboBox* pMonitorsBox = nullptr;
    QPushButton* pOk = nullptr;
    QPushButton* pCancel = nullptr;
};

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(const QRgb& _iColor)
{
    auto channel = [](const int& _iValue) {
        const double c = _iValue / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(_iColor)) + 0.7152 * channel(qGreen(_iColor)) +
           0.0722 * channel(qBlue(_iColor));
}

// The extreme luminance of the pixels of _cImage in _cRect.
double extremeLuminance(const QImage& _cImage, const QRect& _cRect, const bool& _bBrightest)
{
    double dResult = _bBrightest ? 0.0 : 1.0;
    for (int y = _cRect.top(); y <= _cRect.bottom(); ++y)
        for (int x = _cRect.left(); x <= _cRect.right(); ++x) {
            const double d = luminance(_cImage.pixel(x, y));
            dResult = _bBrightest ? std::max(dResult, d) : std::min(dResult, d);
        }
    return dResult;
}

} // namespace

class TestDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsWithoutFile();
    void widgets();
    void creditLines();
    void creditContrast_data();
    void creditContrast();
    void countFollowsSlider_data();
    void countFollowsSlider();
    void typedCount();
    void storedCount_data();
    void storedCount();
    void storedModeOutOfRange_data();
    void storedModeOutOfRange();
    void storedChoice_data();
    void storedChoice();
    void controlsChangePreview();
    void closing_data();
    void closing();
    void nonRegularSettingsPath_data();
    void nonRegularSettingsPath();
    void okCannotStore();

private:
    // Each case's own folder, and the settings file's path in it.
    std::unique_ptr<QTemporaryDir> m_pDir;
    QString m_sFile;
};

void TestDialog::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Quelmar Qt"));
}

void TestDialog::init()
{
    m_pDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_pDir->isValid());
    m_sFile = m_pDir->filePath(QStringLiteral("Quelmar.ini"));
}

void TestDialog::defaultsWithoutFile()
{
    {
        useSettingsPath(m_sFile);
        Quelmar3F cDialog(nullptr);
        CControls c(cDialog);
        QCOMPARE(c.pSlider->value(), 100000);
        QCOMPARE(c.pModeBox->currentIndex(), 3);
        QCOMPARE(c.pModeBox->currentText(), QStringLiteral("Rotor"));
        QCOMPARE(c.pScaleBox->currentIndex(), 1);
        QCOMPARE(c.pScaleBox->currentText(), QStringLiteral("Flame"));
        QCOMPARE(c.pOnBatteryBox->currentText(), QStringLiteral("Animate"));
        QCOMPARE(c.pMonitorsBox->currentText(), QStringLiteral("Each"));
        // The flag write created the file with the defaults first; what to
        // do on battery and with the monitors is written only once chosen.
        QCOMPARE(dialogKeys(m_sFile), QStringLiteral("100000 3 1 true"));
        QCOMPARE(settingText(m_sFile, QStringLiteral("OnBattery")), QString());
        QCOMPARE(settingText(m_sFile, QStringLiteral("Monitors")), QString());
    }
    QCOMPARE(settingText(m_sFile, QStringLiteral("3F")), QStringLiteral("false"));
}

void TestDialog::widgets()
{
    QVERIFY(writeSettings(m_sFile, {{"Particle", 10}, {"Mode", 1}, {"Scale", 1}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    QCOMPARE(cDialog.windowFlags() & ~Qt::WindowType_Mask,
             Qt::WindowFlags(Qt::WindowTitleHint | Qt::WindowSystemMenuHint));
    QVERIFY(cDialog.windowTitle().isEmpty());

    // The preview sits in the first group box, the controls in the second.
    const QList<QGroupBox*> vBoxes = cDialog.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(vBoxes.size(), 2);
    QCOMPARE(c.pSystem->parentWidget(), vBoxes[0]);
    QCOMPARE(vBoxes[0]->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(vBoxes[0]->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(c.pSlider->parentWidget(), vBoxes[1]);

    QCOMPARE(c.pSlider->orientation(), Qt::Horizontal);
    QCOMPARE(c.pSlider->minimum(), 1);
    QCOMPARE(c.pSlider->maximum(), 500000);
    QCOMPARE(c.pSlider->pageStep(), 10000);
    QCOMPARE(c.pSlider->tickInterval(), 50000);
    QCOMPARE(c.pSlider->tickPosition(), QSlider::TicksBothSides);
    QVERIFY(c.pSlider->hasTracking());
    QCOMPARE(c.pModeBox->count(), 4);
    const QStringList vModes = {"Dragon", "Fountain", "Ring", "Rotor"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(c.pModeBox->itemText(i), vModes.at(i));
    // The scale box shows the preview's own scale.
    QCOMPARE(c.pScaleBox->colorScale(), c.pSystem->getColorScale());
    // On battery, then the monitors: the last rows of the controls, their
    // boxes as wide as the others.
    QVERIFY(c.pOnBatteryBox);
    QCOMPARE(c.pOnBatteryBox->parentWidget(), vBoxes[1]);
    QCOMPARE(c.pOnBatteryBox->count(), 2);
    QCOMPARE(c.pOnBatteryBox->itemText(0), QStringLiteral("Animate"));
    QCOMPARE(c.pOnBatteryBox->itemText(1), QStringLiteral("Black"));
    QGridLayout* pControls = qobject_cast<QGridLayout*>(vBoxes[1]->layout());
    QVERIFY(pControls);
    const auto place = [&](QWidget* _pWidget) {
        int iRow = -1, iColumn = -1, iRows = 0, iColumns = 0;
        pControls->getItemPosition(pControls->indexOf(_pWidget), &iRow, &iColumn, &iRows, &iColumns);
        return QRect(iColumn, iRow, iColumns, iRows);
    };
    QCOMPARE(place(c.pOnBatteryBox), place(c.pScaleBox).translated(0, 1));
    QVERIFY(c.pMonitorsBox);
    QCOMPARE(c.pMonitorsBox->parentWidget(), vBoxes[1]);
    const QStringList vMonitors = {"Each", "Same", "Span", "Main"};
    QCOMPARE(c.pMonitorsBox->count(), vMonitors.size());
    for (int i = 0; i < vMonitors.size(); ++i) {
        QCOMPARE(c.pMonitorsBox->itemText(i), vMonitors.at(i));
        QVERIFY(!c.pMonitorsBox->itemData(i, Qt::ToolTipRole).toString().isEmpty());
    }
    QCOMPARE(place(c.pMonitorsBox), place(c.pOnBatteryBox).translated(0, 1));
    QCOMPARE(pControls->rowCount(), place(c.pMonitorsBox).bottom() + 1);
    QVERIFY(!c.pOk->icon().isNull());
    QVERIFY(!c.pCancel->icon().isNull());
}

void TestDialog::creditLines()
{
    QVERIFY(writeSettings(m_sFile, {{"Particle", 10}, {"Mode", 1}, {"Scale", 1}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    QtSystem* pSystem = cDialog.findChild<QtSystem*>();
    const QList<QLabel*> vLabels = pSystem->findChildren<QLabel*>();
    QCOMPARE(vLabels.size(), 5);
    QCOMPARE(vLabels[0]->text(), QStringLiteral("Quelmar Qt"));
    QVERIFY(vLabels[3]->text().contains(QLatin1Char('\n')));
    QCOMPARE(vLabels[3]->alignment(), Qt::Alignment(Qt::AlignCenter));
    // Quotients of the vertical resolution: 24, 19 and 13 pixels at 96 dpi.
    const int iDpi = pSystem->logicalDpiY();
    QCOMPARE(cDialog.logicalDpiY(), iDpi);
    const int vSizes[5] = {iDpi / 4, iDpi / 5, iDpi / 7, iDpi / 7, iDpi / 7};
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(!vLabels[i]->text().isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(vLabels[i]->font().pixelSize(), vSizes[i]);
        vLabels[i]->ensurePolished();
        QCOMPARE(vLabels[i]->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(!vLabels[i]->autoFillBackground());
    }
    QCOMPARE(vLabels[0]->font().weight(), int(QFont::Bold));
    QCOMPARE(vLabels[0]->font().family(), QStringLiteral("Times new roman"));
    QCOMPARE(vLabels[1]->font().family(), QStringLiteral("Times new roman"));
}

void TestDialog::creditContrast_data()
{
    QTest::addColumn<int>("scale");
    // -1: a frame all white, brighter than any scale ever draws.
    QTest::newRow("white frame") << -1;
    for (const char* pName : {"Flame", "Rose"})
        for (int i = 0; i < CColorScale::Count; ++i)
            if (CColorScale::name(i) == QLatin1String(pName))
                QTest::newRow(pName) << i;
}

// Each credit line against what is behind it, measured on two pictures of
// the same frame: with the text, and with the text made transparent. The
// brightest pixel of the first is the text; the brightest of the second,
// the brightest the band lets through. The ratio of their luminances, as
// WCAG counts it, must reach the 7:1 it asks of small text.
void TestDialog::creditContrast()
{
    QFETCH(int, scale);
    QVERIFY(writeSettings(m_sFile, {{"Particle", 500000}, {"Mode", 3}, {"Scale", scale < 0 ? 1 : scale}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    cDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cDialog));
    QtSystem* pSystem = cDialog.findChild<QtSystem*>();
    if (scale < 0) {
        pSystem->getImage()->fill(Qt::white);
    } else {
        // The particles gathered into the dense, bright swarm of a rotor.
        for (int i = 0; i < 60; ++i)
            pSystem->step();
    }
    const QImage cWith = pSystem->grab().toImage();
    const QList<QLabel*> vLabels = pSystem->findChildren<QLabel*>();
    for (QLabel* pLabel : vLabels)
        pLabel->setStyleSheet(
            pLabel->styleSheet().replace(QLatin1String("white"), QLatin1String("transparent")));
    const QImage cWithout = pSystem->grab().toImage();
    QCOMPARE(cWith.size(), cWithout.size());
    QCOMPARE(cWith.devicePixelRatio(), 1.0);

    for (QLabel* pLabel : vLabels) {
        const QRect cRect = pLabel->geometry();
        const double dText = extremeLuminance(cWith, cRect, true);
        const double dBehind = extremeLuminance(cWithout, cRect, true);
        const double dRatio = (dText + 0.05) / (dBehind + 0.05);
        qInfo("%s: text %.3f, behind it at most %.3f, contrast %.1f:1",
              qPrintable(pLabel->text().simplified()), dText, dBehind, dRatio);
        QVERIFY2(dRatio >= 7.0, qPrintable(pLabel->text()));
    }
    if (scale >= 0) {
        // The frame was bright behind the lines: the case is not an empty one.
        QVERIFY(extremeLuminance(pSystem->getImage()->copy(vLabels[1]->geometry()),
                                 QRect(QPoint(), vLabels[1]->size()), true) > 0.5);
    }
}

void TestDialog::countFollowsSlider_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("1, the left end") << 1;
    QTest::newRow("123456") << 123456;
    QTest::newRow("500000, the right end") << 500000;
}

void TestDialog::countFollowsSlider()
{
    QFETCH(int, position);
    QVERIFY(writeSettings(m_sFile, {{"Particle", 200}, {"Mode", 3}, {"Scale", 1}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    QVERIFY(c.pCount);
    QCOMPARE(c.pCount->value(), 200);
    QCOMPARE(c.pCount->minimum(), c.pSlider->minimum());
    QCOMPARE(c.pCount->maximum(), c.pSlider->maximum());

    c.pSlider->setValue(position);
    QCOMPARE(c.pCount->value(), position);
    // In figures grouped as the user's language writes them.
    QCOMPARE(c.pCount->text(), c.pCount->locale().toString(position));
    QCOMPARE(c.pSystem->getParticle(), position);
    // The page step, as a click beside the handle gives it.
    c.pSlider->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(c.pCount->value(), std::max(1, position - 10000));
    QCOMPARE(c.pSystem->getParticle(), c.pCount->value());
}

// A count typed into the box moves the slider and the preview once it is
// entered, not at every keystroke; Return enters it and, as in any dialog,
// presses OK, which stores it.
void TestDialog::typedCount()
{
    QVERIFY(writeSettings(m_sFile, {{"Particle", 200}, {"Mode", 3}, {"Scale", 1}}));
    {
        useSettingsPath(m_sFile);
        Quelmar3F cDialog(nullptr);
        CControls c(cDialog);
        cDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cDialog));
        QSpinBox* pCount = c.pCount;
        pCount->setFocus();
        pCount->selectAll();
        QTest::keyClicks(pCount, QStringLiteral("250000"));
        QCOMPARE(c.pSlider->value(), 200);
        QCOMPARE(c.pSystem->getParticle(), 200);
        // Leaving the box enters the count.
        QTest::keyClick(pCount, Qt::Key_Tab);
        QCOMPARE(c.pSlider->value(), 250000);
        QCOMPARE(c.pSystem->getParticle(), 250000);
        QVERIFY(cDialog.isVisible());
        // The arrow key steps by a thousand.
        QTest::keyClick(pCount, Qt::Key_Up);
        QCOMPARE(c.pSlider->value(), 251000);
        QCOMPARE(c.pSystem->getParticle(), 251000);

        pCount->setFocus();
        pCount->selectAll();
        QTest::keyClicks(pCount, QStringLiteral("300000"));
        QTest::keyClick(pCount, Qt::Key_Return);
        QCOMPARE(c.pSlider->value(), 300000);
        QVERIFY(!cDialog.isVisible());
        QCOMPARE(cDialog.result(), int(QDialog::Accepted));
    }
    QCOMPARE(dialogKeys(m_sFile), QStringLiteral("300000 3 1 false"));
}

void TestDialog::storedCount_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("preview");
    QTest::newRow("600000") << 600000 << 500000 << 600000;
    QTest::newRow("12000000, capped by the engine") << 12000000 << 500000 << COptionTable::MaxParticles;
    QTest::newRow("0") << 0 << 1 << 0;
    QTest::newRow("-5, an empty population") << -5 << 1 << 0;
    QTest::newRow("250000") << 250000 << 250000 << 250000;
}

void TestDialog::storedCount()
{
    QFETCH(int, stored);
    QFETCH(int, slider);
    QFETCH(int, preview);
    QVERIFY(writeSettings(m_sFile, {{"Particle", stored}, {"Mode", 2}, {"Scale", 5}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    QCOMPARE(c.pSlider->value(), slider);
    // Showing the clamped position did not reach the preview.
    QCOMPARE(c.pSystem->getParticle(), preview);
    c.pOk->click();
    QCOMPARE(cDialog.result(), int(QDialog::Accepted));
    // The flag stays until the dialog is destroyed.
    QCOMPARE(dialogKeys(m_sFile), QStringLiteral("%1 2 5 true").arg(preview));
}

void TestDialog::storedModeOutOfRange_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("4") << 4;
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
}

void TestDialog::storedModeOutOfRange()
{
    QFETCH(int, mode);
    QVERIFY(writeSettings(m_sFile, {{"Particle", 50}, {"Mode", mode}, {"Scale", 12}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    QCOMPARE(c.pModeBox->currentIndex(), -1);
    QVERIFY(c.pModeBox->currentText().isEmpty());
    QCOMPARE(c.pSystem->getMode(), mode);
    // A scale outside the list leaves the scale box empty the same way.
    QCOMPARE(c.pScaleBox->currentIndex(), -1);
    QCOMPARE(c.pSystem->getScale(), 12);

    // Picking a mode fills the box and rebuilds the preview in that mode.
    c.pModeBox->setCurrentIndex(2);
    QCOMPARE(c.pSystem->getMode(), 2);
    QCOMPARE(c.pSystem->getParticle(), 50);
}

void TestDialog::storedChoice_data()
{
    // A named choice's key, what the file holds (null: no key), the box's
    // choice, and the key after OK with the box untouched.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("after");
    const QString sBattery = QStringLiteral("OnBattery"), sMonitors = QStringLiteral("Monitors");
    QTest::newRow("none") << sBattery << QString() << 0 << QString();
    QTest::newRow("animate") << sBattery << QStringLiteral("animate") << 0 << QStringLiteral("animate");
    QTest::newRow("black") << sBattery << QStringLiteral("black") << 1 << QStringLiteral("black");
    QTest::newRow("Black, any case") << sBattery << QStringLiteral("BLACK") << 1 << QStringLiteral("black");
    QTest::newRow("index 1") << sBattery << QStringLiteral("1") << 1 << QStringLiteral("black");
    // Not a name of the row: the default, written over by OK.
    QTest::newRow("sleep") << sBattery << QStringLiteral("sleep") << 0 << QStringLiteral("animate");
    QTest::newRow("index 2") << sBattery << QStringLiteral("2") << 0 << QStringLiteral("animate");
    QTest::newRow("empty") << sBattery << QStringLiteral("") << 0 << QStringLiteral("animate");
    QTest::newRow("monitors none") << sMonitors << QString() << 0 << QString();
    QTest::newRow("monitors span") << sMonitors << QStringLiteral("span") << 2 << QStringLiteral("span");
    QTest::newRow("monitors Main, any case")
        << sMonitors << QStringLiteral("Main") << 3 << QStringLiteral("main");
    QTest::newRow("monitors spread, as each")
        << sMonitors << QStringLiteral("spread") << 0 << QStringLiteral("each");
    QTest::newRow("monitors index 4, as each")
        << sMonitors << QStringLiteral("4") << 0 << QStringLiteral("each");
}

void TestDialog::storedChoice()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, after);
    QVariantMap vValues{{"Particle", 50}, {"Mode", 1}, {"Scale", 2}};
    if (!stored.isNull())
        vValues.insert(key, stored);
    QVERIFY(writeSettings(m_sFile, vValues));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    const bool bBattery = key == QLatin1String("OnBattery");
    QCOMPARE((bBattery ? c.pOnBatteryBox : c.pMonitorsBox)->currentIndex(), index);
    QCOMPARE(bBattery ? c.pSystem->getOnBattery() : c.pSystem->getMonitors(), index);
    c.pOk->click();
    QCOMPARE(settingText(m_sFile, key), after);
    QCOMPARE(dialogKeys(m_sFile), QStringLiteral("50 1 2 true"));
}

void TestDialog::controlsChangePreview()
{
    QVERIFY(writeSettings(m_sFile, {{"Particle", 200}, {"Mode", 3}, {"Scale", 1}}));
    useSettingsPath(m_sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);

    c.pSlider->setValue(1234);
    QCOMPARE(c.pSystem->getParticle(), 1234);

    c.pModeBox->setCurrentIndex(0);
    QCOMPARE(c.pSystem->getMode(), 0);
    QCOMPARE(c.pSystem->getParticle(), 1234);
    QVERIFY(dynamic_cast<const CParticle4*>(c.pSystem->particles().back()));

    c.pScaleBox->setCurrentIndex(11);
    QCOMPARE(c.pSystem->getScale(), 11);
    QCOMPARE(c.pSystem->getColorScale()->getIndex(), 11);

    // Nothing reaches the file before OK.
    QCOMPARE(dialogKeys(m_sFile), QStringLiteral("200 3 1 true"));
}

void TestDialog::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("saved");
    QTest::newRow("OK") << "ok" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("window closed") << "close" << false;
}

void TestDialog::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, saved);
    QVERIFY(writeSettings(m_sFile, {{"Particle", 300}, {"Mode", 1}, {"Scale", 4}}));
    {
        useSettingsPath(m_sFile);
        Quelmar3F cDialog(nullptr);
        CControls c(cDialog);
        cDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cDialog));
        QCOMPARE(readSetting(m_sFile, QStringLiteral("3F")).toBool(), true);
        c.pSlider->setValue(777);
        c.pModeBox->setCurrentIndex(2);
        c.pScaleBox->setCurrentIndex(9);
        c.pOnBatteryBox->setCurrentIndex(1);
        QCOMPARE(c.pSystem->getOnBattery(), 1);
        c.pMonitorsBox->setCurrentIndex(2);
        QCOMPARE(c.pSystem->getMonitors(), 2);

        if (how == "ok")
            QTest::mouseClick(c.pOk, Qt::LeftButton);
        else if (how == "cancel")
            QTest::mouseClick(c.pCancel, Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(&cDialog, Qt::Key_Escape);
        else
            cDialog.close();
        QVERIFY(!cDialog.isVisible());
        QCOMPARE(cDialog.result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
        // Closing hides the dialog; the flag stays until it is destroyed.
        QCOMPARE(readSetting(m_sFile, QStringLiteral("3F")).toBool(), true);
    }
    QCOMPARE(dialogKeys(m_sFile), saved ? QStringLiteral("777 2 9 false") : QStringLiteral("300 1 4 false"));
    QCOMPARE(settingText(m_sFile, QStringLiteral("OnBattery")), saved ? QStringLiteral("black") : QString());
    QCOMPARE(settingText(m_sFile, QStringLiteral("Monitors")), saved ? QStringLiteral("span") : QString());
}

void TestDialog::nonRegularSettingsPath_data()
{
    QTest::addColumn<QString>("node"); // as nodeKind() names it
    QTest::addColumn<bool>("ok");
    for (const char* pNode : {"link to /dev/null", "FIFO"}) {
        QTest::addRow("%s, OK", pNode) << QString::fromLatin1(pNode) << true;
        QTest::addRow("%s, Cancel", pNode) << QString::fromLatin1(pNode) << false;
    }
}

// What is not a regular file at the settings path reads as no file and is
// never replaced, by the flag, by OK or by Cancel.
void TestDialog::nonRegularSettingsPath()
{
    QFETCH(QString, node);
    QFETCH(bool, ok);
    QVERIFY(makeNode(m_sFile, node));
    {
        useSettingsPath(m_sFile);
        Quelmar3F cDialog(nullptr);
        CControls c(cDialog);
        cDialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cDialog));
        // No file: the defaults.
        QCOMPARE(c.pSystem->getParticle(), 100000);
        c.pSlider->setValue(777);
        // OK cannot store into such a node: it says so and stays open.
        CMessageWatch cWatch;
        QTest::mouseClick(ok ? c.pOk : c.pCancel, Qt::LeftButton);
        QCOMPARE(cWatch.text().isEmpty(), !ok);
        QCOMPARE(cDialog.isVisible(), ok);
    }
    QCOMPARE(nodeKind(m_sFile), node);
    QCOMPARE(entries(m_pDir->path()), QStringList{QStringLiteral("Quelmar.ini")});
}

// A file that cannot be written, not even by root: its folder is a file.
// OK says so, naming the file, and the dialog stays open.
void TestDialog::okCannotStore()
{
    const QString sBlocker = m_pDir->filePath("folder");
    QVERIFY(writeFile(sBlocker, QByteArray()));
    const QString sFile = m_pDir->filePath("folder/Quelmar.ini");
    useSettingsPath(sFile);
    Quelmar3F cDialog(nullptr);
    CControls c(cDialog);
    cDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cDialog));

    CMessageWatch cWatch;
    QTest::mouseClick(c.pOk, Qt::LeftButton);
    QVERIFY2(cWatch.text().contains(QDir::toNativeSeparators(sFile)), qPrintable(cWatch.text()));
    QVERIFY(!cWatch.reason().isEmpty());
    QVERIFY(cDialog.isVisible());
    QCOMPARE(cDialog.result(), int(QDialog::Rejected));
    QVERIFY(QFileInfo(sBlocker).isFile());
}

QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
