// SPDX-License-Identifier: GPL-3.0-or-later
#include "quelmar3f.h"

#include "coptiontable.h"
#include "qtcomboboxscale.h"
#include "qtcountbox.h"
#include "qtsystem.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>

namespace {

// White on a dark band that lets the animation show through: the text stays
// readable over the brightest colours of any scale.
const char* const kCredit =
    "QLabel { color : white; background-color : rgba(0, 0, 0, 176); padding : 0px 4px; }";

// The credit lines under the application name.
const char* const kName = "The Quelmar Qt contributors";
const char* const kProfession = "Software developers";
const char* const kField = "Particle animation\nand screen savers";
const char* const kContact = "quelmar-qt@example.org";

QLabel* creditLabel(const QString& _sText, const QFont& _cFont, QWidget* _pParent)
{
    QLabel* pLabel = new QLabel(_sText, _pParent);
    pLabel->setFont(_cFont);
    pLabel->setStyleSheet(QLatin1String(kCredit));
    return pLabel;
}

} // namespace

Quelmar3F::Quelmar3F(QWidget* parent) : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    QGroupBox* pPreviewBox = new QGroupBox(this);
    pPreviewBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_pSystem = new QtSystem(pPreviewBox);
    m_pSystem->set3F(true);

    QFont cTitleFont;
    cTitleFont.setFamily(QStringLiteral("Times new roman"));
    cTitleFont.setWeight(QFont::Bold);
    cTitleFont.setPixelSize(m_pSystem->logicalDpiY() / 4);
    QLabel* pTitle = creditLabel(QCoreApplication::applicationName(), cTitleFont, m_pSystem);

    QFont cNameFont;
    cNameFont.setFamily(QStringLiteral("Times new roman"));
    cNameFont.setPixelSize(m_pSystem->logicalDpiY() / 5);
    QLabel* pName = creditLabel(QLatin1String(kName), cNameFont, m_pSystem);

    QFont cSmallFont;
    cSmallFont.setPixelSize(logicalDpiY() / 7);
    QLabel* pProfession = creditLabel(QLatin1String(kProfession), cSmallFont, m_pSystem);
    QLabel* pField = new QLabel(QLatin1String(kField), m_pSystem);
    pField->setFont(cSmallFont);
    pField->setAlignment(Qt::AlignCenter);
    pField->setStyleSheet(QLatin1String(kCredit));
    QLabel* pContact = creditLabel(QLatin1String(kContact), cSmallFont, m_pSystem);

    QGridLayout* pCredits = new QGridLayout(m_pSystem);
    pCredits->addWidget(pTitle, 0, 0, Qt::AlignHCenter);
    pCredits->addWidget(pName, 1, 0, Qt::AlignHCenter);
    pCredits->addWidget(pProfession, 2, 0, Qt::AlignHCenter);
    pCredits->addWidget(pField, 3, 0, Qt::AlignHCenter);
    pCredits->addWidget(pContact, 4, 0, Qt::AlignHCenter);
    QGridLayout* pPreviewLayout = new QGridLayout(pPreviewBox);
    pPreviewLayout->addWidget(m_pSystem);

    // Each control is connected only once it shows its initial value, so
    // setting that value reaches no slot.
    QGroupBox* pControlsBox = new QGroupBox(this);
    QLabel* pParticleLabel = new QLabel(QStringLiteral("Particles:"), pControlsBox);
    QSlider* pSlider = new QSlider(Qt::Horizontal, pControlsBox);
    pSlider->setRange(1, COptionTable::SliderMax);
    pSlider->setPageStep(10000);
    pSlider->setTickInterval(50000);
    pSlider->setTickPosition(QSlider::TicksBothSides);
    pSlider->setValue(m_pSystem->getParticle());
    connect(pSlider, &QSlider::valueChanged, this, &Quelmar3F::slotSlider);
    // The count in figures, following the slider; a typed count moves the
    // slider once it is entered, not at every keystroke, as every value
    // rebuilds the population.
    QtCountBox* pCount = new QtCountBox(pControlsBox);
    pCount->setRange(pSlider->minimum(), pSlider->maximum());
    pCount->setSingleStep(1000);
    pCount->setGroupSeparatorShown(true);
    pCount->setKeyboardTracking(false);
    pCount->setAccelerated(true);
    pCount->setValue(pSlider->value());
    pParticleLabel->setBuddy(pCount);
    connect(pSlider, &QSlider::valueChanged, pCount, &QSpinBox::setValue);
    connect(pCount, QOverload<int>::of(&QSpinBox::valueChanged), pSlider, &QSlider::setValue);

    QLabel* pModeLabel = new QLabel(QStringLiteral("Mode:"), pControlsBox);
    QComboBox* pModeBox = new QComboBox(pControlsBox);
    pModeBox->addItems(COptionTable::mode().m_vNames);
    pModeBox->setCurrentIndex(m_pSystem->getMode());
    connect(pModeBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Quelmar3F::slotComboBoxMode);

    QLabel* pScaleLabel = new QLabel(QStringLiteral("Colour scale:"), pControlsBox);
    QtComboBoxScale* pScaleBox = new QtComboBoxScale(m_pSystem->getColorScale(), pControlsBox);
    pScaleBox->setCurrentIndex(m_pSystem->getScale());
    connect(pScaleBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Quelmar3F::slotComboBoxScale);

    QLabel* pOnBatteryLabel = new QLabel(QStringLiteral("On battery:"), pControlsBox);
    QComboBox* pOnBatteryBox = new QComboBox(pControlsBox);
    pOnBatteryBox->addItems(COptionTable::onBattery().m_vNames);
    pOnBatteryBox->setCurrentIndex(m_pSystem->getOnBattery());
    pOnBatteryBox->setToolTip(
        QStringLiteral("What the saver shows while the machine runs on battery or saves power"));
    pOnBatteryLabel->setBuddy(pOnBatteryBox);
    connect(pOnBatteryBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Quelmar3F::slotComboBoxOnBattery);

    QLabel* pMonitorsLabel = new QLabel(QStringLiteral("Monitors:"), pControlsBox);
    QComboBox* pMonitorsBox = new QComboBox(pControlsBox);
    pMonitorsBox->addItems(COptionTable::monitors().m_vNames);
    // The names are short; each item says what it does where it is pointed at.
    const QStringList vMonitorsTips = {
        QStringLiteral("Every monitor shows an animation of its own"),
        QStringLiteral("Every monitor shows the same animation"),
        QStringLiteral("One animation runs across all monitors, each showing its part"),
        QStringLiteral("Only the main monitor shows the animation, the others stay black")};
    for (int i = 0; i < vMonitorsTips.size() && i < pMonitorsBox->count(); ++i)
        pMonitorsBox->setItemData(i, vMonitorsTips.at(i), Qt::ToolTipRole);
    pMonitorsBox->setCurrentIndex(m_pSystem->getMonitors());
    pMonitorsBox->setToolTip(QStringLiteral("How the full-screen saver uses several monitors"));
    pMonitorsLabel->setBuddy(pMonitorsBox);
    connect(pMonitorsBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Quelmar3F::slotComboBoxMonitors);

    QGridLayout* pControls = new QGridLayout(pControlsBox);
    pControls->addWidget(pParticleLabel, 0, 0);
    pControls->addWidget(pSlider, 0, 1);
    pControls->addWidget(pCount, 0, 2);
    pControls->addWidget(pModeLabel, 1, 0);
    pControls->addWidget(pModeBox, 1, 1, 1, 2);
    pControls->addWidget(pScaleLabel, 2, 0);
    pControls->addWidget(pScaleBox, 2, 1, 1, 2);
    pControls->addWidget(pOnBatteryLabel, 3, 0);
    pControls->addWidget(pOnBatteryBox, 3, 1, 1, 2);
    pControls->addWidget(pMonitorsLabel, 4, 0);
    pControls->addWidget(pMonitorsBox, 4, 1, 1, 2);

    QDialogButtonBox* pButtons = new QDialogButtonBox(this);
    QPushButton* pCancel = pButtons->addButton(QDialogButtonBox::Cancel);
    QPushButton* pOk = pButtons->addButton(QDialogButtonBox::Ok);
    pCancel->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton, nullptr, nullptr));
    connect(pCancel, &QPushButton::clicked, this, &QDialog::reject);
    pOk->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, nullptr));
    connect(pOk, &QPushButton::clicked, this, &Quelmar3F::slotOk);

    // One column: preview, controls, buttons.
    QGridLayout* pLayout = new QGridLayout(this);
    pLayout->addWidget(pPreviewBox);
    pLayout->addWidget(pControlsBox);
    pLayout->addWidget(pButtons);
}

void Quelmar3F::showEvent(QShowEvent* event)
{
    // Before the window is mapped; the layouts are only up to date once the
    // widgets in them are shown.
    fitScreen();
    QDialog::showEvent(event);
}

void Quelmar3F::fitScreen()
{
    // A dialog without a parent opens on the screen under the pointer.
    const QScreen* pScreen = QGuiApplication::screenAt(QCursor::pos());
    if (!pScreen)
        pScreen = QGuiApplication::primaryScreen();
    if (!pScreen)
        return;
    // Room for a window manager's title bar and borders, which are not known
    // before the window is shown.
    const int iLine = fontMetrics().height();
    const QSize cRoom = pScreen->availableSize() - QSize(iLine, 3 * iLine);
    const QSize cOver = sizeHint() - cRoom;
    if (cOver.width() <= 0 && cOver.height() <= 0)
        return;
    // Only the preview gives way, down to what its credit lines need: at a
    // large font size on a small screen OK and Cancel stay on the screen.
    const QSize cWanted = m_pSystem->minimumSizeHint() - cOver.expandedTo(QSize(0, 0));
    m_pSystem->setMinimumSize(cWanted.expandedTo(m_pSystem->layout()->totalMinimumSize()));
    // The box around the preview keeps its sizes until told.
    m_pSystem->parentWidget()->updateGeometry();
    layout()->activate();
    resize(sizeHint().boundedTo(cRoom.expandedTo(minimumSize())));
}

Quelmar3F::~Quelmar3F()
{
    // While the preview still exists: QDialog's destructor deletes it.
    m_pSystem->set3F(false);
}

void Quelmar3F::slotComboBoxMode(const int& _iIndex)
{
    m_pSystem->setMode(_iIndex);
}

void Quelmar3F::slotComboBoxScale(const int& _iIndex)
{
    m_pSystem->setScale(_iIndex);
}

void Quelmar3F::slotComboBoxOnBattery(const int& _iIndex)
{
    m_pSystem->setOnBattery(_iIndex);
}

void Quelmar3F::slotComboBoxMonitors(const int& _iIndex)
{
    m_pSystem->setMonitors(_iIndex);
}

void Quelmar3F::slotOk()
{
    QString sReason;
    if (!m_pSystem->saveSettings(&sReason)) {
        // The user would otherwise believe the choices kept: say so and stay
        // open, so they can be kept another way or dropped with Cancel.
        QMessageBox cBox(QMessageBox::Warning, QCoreApplication::applicationName(),
                         QStringLiteral("The settings could not be stored in %1.")
                             .arg(QDir::toNativeSeparators(m_pSystem->store().path())),
                         QMessageBox::Ok, this);
        cBox.setInformativeText(sReason);
        cBox.exec();
        return;
    }
    accept();
}

void Quelmar3F::slotSlider(const int& _iPosition)
{
    m_pSystem->setParticle(_iPosition);
}
