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
// starts with no particles in the table's default mode and scale.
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
    CColorScale* getColorScale() const { return m_cSystem.getColorScale(); }
    const std::vector<CParticle*>& particles() const { return m_cSystem.particles(); }

    // Workers per pass (CParticleSystem::setThreads).
    void setThreads(const int& _iThreads) { m_cSystem.setThreads(_iThreads); }
    int threadsForPass() const { return m_cSystem.threadsForPass(); }

    void step() override;
    bool step(QImage& _cTarget) override;
    QRegion changed() const override { return m_cSystem.changed(); }

    // The frame's work as separate passes (CParticleSystem).
    void fillBlack() { m_cSystem.fillBlack(); }
    void parallelDraw() { m_cSystem.parallelDraw(); }
    void parallelAccelerate() { m_cSystem.parallelAccelerate(); }
    void moveParticles() { m_cSystem.moveParticles(); }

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
    COptionTable::CValues values() const;

    CSettingsStore m_cStore;
    CParticleSystem m_cSystem;
    int m_iOnBattery = COptionTable::Defaults.m_iOnBattery;
    bool m_bFollowsPower = false;
};
