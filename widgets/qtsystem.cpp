// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtsystem.h"

#include "crandom.h"
#include "power.h"
#include "settingslocation.h"

#include <QTime>

// Runs each frame through the particle system, then counts it and announces it with drawEvent.
// Both step() forms share counted(), which can hold the animation. Once restartFrom() has set a
// private random state, later steps carry it on from frame to frame.
QtSystem::QtSystem(QWidget* parent)
    : QtWidget(parent), m_cStore(settingsPath()), m_cSystem(getImage()),
      m_iFrameLimit(qEnvironmentVariableIntValue("QUELMAR_FRAMES"))
{
    CRandom::srand(static_cast<unsigned>(QTime::currentTime().msecsSinceStartOfDay()));
    loadSettings();
}

QtSystem::~QtSystem() = default;

void QtSystem::step()
{
    {
        // The block ends the private sequence before the receivers of drawEvent run.
        CRandomSequence cOwn(m_bOwnRandom ? &m_iRandom : nullptr);
        m_cSystem.step();
    }
    counted();
    emit drawEvent(getImage());
}

bool QtSystem::step(QImage& _cTarget)
{
    {
        CRandomSequence cOwn(m_bOwnRandom ? &m_iRandom : nullptr);
        if (!m_cSystem.step(_cTarget))
            return false;
    }
    counted();
    emit drawEvent(&_cTarget);
    return true;
}

void QtSystem::counted()
{
    // Equality matches once: a limit of 3 holds after the third frame, and 0 never matches because
    // the first frame already counts as 1.
    if (++m_iFrames == m_iFrameLimit)
        setHeld(true);
}

void QtSystem::restartFrom(const unsigned& _iSeed)
{
    m_iRandom = _iSeed;
    m_bOwnRandom = true;
    CRandomSequence cOwn(&m_iRandom);
    setParticle(getParticle());
}

void QtSystem::takeValues(const COptionTable::CValues& _cValues)
{
    if (_cValues.m_iMode != getMode())
        setMode(_cValues.m_iMode);
    // Skipped when equal, since setParticle() builds the population anew even for an unchanged
    // count.
    if (_cValues.m_iParticle != getParticle())
        setParticle(_cValues.m_iParticle);
    setScale(_cValues.m_iScale);
    setOnBattery(_cValues.m_iOnBattery);
    setMonitors(_cValues.m_iMonitors);
}

void QtSystem::resizeEvent(QResizeEvent* event)
{
    QtWidget::resizeEvent(event);
    // A fixed frame keeps its particles where they are.
    if (!hasFixedFrame())
        m_cSystem.resized();
}

void QtSystem::followPowerSource()
{
    if (m_iOnBattery != COptionTable::OnBatteryBlack || m_bFollowsPower)
        return;
    m_bFollowsPower = true;
    platform::watchPowerSource(this, winId(), [this] { setBlack(platform::isSavingPower()); });
    // The callback serves later changes; the state at this moment is applied here.
    setBlack(platform::isSavingPower());
}
