// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlesystem.h"
#include "csettingsstore.h"
#include "qtwidget.h"

#include <QString>
#include <vector>

class CColorScale;
class CParticle;

// The frame widget made into a particle animation. It holds the animation
// (CParticleSystem, whose particles live in the widget's image) and the
// settings store (CSettingsStore: the user's particle count, mode, colour
// scale and what to do on battery, and the run-state flags) and forwards to
// them; it relaunches the particles when the widget is resized. The store's file is the one
// settingsPath() names when the system is built; with none, the system
// starts with no particles in the table's default mode and scale. For
// tests, QUELMAR_FRAMES=N holds the animation after N frames.
class QtSystem : public QtWidget
{
    Q_OBJECT

public:
    static constexpr int ParticlesPerWorker = CParticleSystem::ParticlesPerWorker;

    explicit QtSystem(QWidget* parent = nullptr);
    ~QtSystem() override;

    // The animation itself, for what the widget does not forward.
    CParticleSystem& system() { return m_cSystem; }
    const CParticleSystem& system() const { return m_cSystem; }

    // A negative count builds an empty population; one above
    // COptionTable::MaxParticles is capped.
    void setParticle(const int& _iParticle) { m_cSystem.setParticle(_iParticle); }
    void setMode(const int& _iMode) { m_cSystem.setMode(_iMode); }
    void setScale(const int& _iScale) { m_cSystem.setScale(_iScale); }
    int getParticle() const { return m_cSystem.getParticle(); }
    int getMode() const { return m_cSystem.getMode(); }
    int getScale() const { return m_cSystem.getScale(); }
    // What a window of the saver does while the machine saves power
    // (COptionTable::onBattery()); the dialog's preview only keeps it.
    void setOnBattery(const int& _iOnBattery) { m_iOnBattery = _iOnBattery; }
    int getOnBattery() const { return m_iOnBattery; }
    // How the saver uses several monitors (COptionTable::monitors()): read
    // by the saver's screens, kept by the rest so that a save keeps it.
    void setMonitors(const int& _iMonitors) { m_iMonitors = _iMonitors; }
    int getMonitors() const { return m_iMonitors; }
    CColorScale* getColorScale() const { return m_cSystem.getColorScale(); }
    const std::vector<CParticle*>& particles() const { return m_cSystem.particles(); }

    // Workers per pass (CParticleSystem::setThreads).
    void setThreads(const int& _iThreads) { m_cSystem.setThreads(_iThreads); }
    int threadsForPass() const { return m_cSystem.threadsForPass(); }

    void step() override;
    bool step(QImage& _cTarget) override;
    QRegion changed() const override { return m_cSystem.changed(); }

    // Starts the animation again from _iSeed, as quelmar-render --seed
    // does: the population built once more (count and mode as they are),
    // from then on on a random sequence of its own, so that what other
    // systems draw never comes between its draws.
    void restartFrom(const unsigned& _iSeed);
    // The values that _cValues gives and this system does not have, set
    // (the mode before the count).
    void takeValues(const COptionTable::CValues& _cValues);

    // The frame's work as separate passes (CParticleSystem).
    void fillBlack() { m_cSystem.fillBlack(); }
    void parallelDraw() { m_cSystem.parallelDraw(); }
    void parallelAccelerate() { m_cSystem.parallelAccelerate(); }
    void moveParticles() { m_cSystem.moveParticles(); }

    // The settings this system holds now.
    COptionTable::CValues values() const;
    const CSettingsStore& store() const { return m_cStore; }
    void loadSettings();
    // Stores count, mode and scale; false (with the reason in *_pError, when
    // given) when the file could not be written.
    bool saveSettings(QString* _pError = nullptr);
    bool get1F() const;
    bool get3F() const;
    void set1F(const bool& _b1F);
    void set2F(const bool& _b2F);
    void set3F(const bool& _b3F);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // For the windows that show the saver, once their native window
    // exists: with "black" on battery, the system is black, computing
    // nothing, for as long as the machine saves power, and follows it from
    // now on.
    void followPowerSource();

private:
    // After each frame computed.
    void counted();
    CSettingsStore m_cStore;
    CParticleSystem m_cSystem;
    int m_iOnBattery = COptionTable::Defaults.m_iOnBattery;
    int m_iMonitors = COptionTable::Defaults.m_iMonitors;
    bool m_bFollowsPower = false;
    // Frames computed, and after how many to hold (0: never).
    qint64 m_iFrames = 0;
    qint64 m_iFrameLimit;
    // The state of its own random sequence, once restartFrom() gave it one.
    bool m_bOwnRandom = false;
    unsigned m_iRandom = 0;
};
