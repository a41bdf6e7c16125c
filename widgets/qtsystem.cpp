// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsystem.h"

#include "crandom.h"
#include "power.h"
#include "settingslocation.h"

#include <QTime>

QtSystem::QtSystem(QWidget* parent) : QtWidget(parent), m_cStore(settingsPath()), m_cSystem(getImage())
{
    CRandom::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
    loadSettings();
}

QtSystem::~QtSystem() = default;

void QtSystem::step()
{
    m_cSystem.step();
    emit drawEvent(getImage());
}

bool QtSystem::step(QImage& _cTarget)
{
    if (!m_cSystem.step(_cTarget))
        return false;
    emit drawEvent(&_cTarget);
    return true;
}

void QtSystem::resizeEvent(QResizeEvent* event)
{
    QtWidget::resizeEvent(event);
    m_cSystem.resized();
}

void QtSystem::followPowerSource()
{
    if (m_iOnBattery != COptionTable::OnBatteryBlack || m_bFollowsPower)
        return;
    m_bFollowsPower = true;
    platform::watchPowerSource(this, winId(), [this] { setBlack(platform::isSavingPower()); });
    setBlack(platform::isSavingPower());
}
