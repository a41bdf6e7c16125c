// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cparticlesystem.h"
#include "csettingsfile.h"
#include "qtwidget.h"

#include <QString>
#include <vector>

class CColorScale;
class CParticle;

// The frame widget made into a particle animation: a view over a particle
// system (CParticleSystem) whose particles live in the widget's image. It
// forwards the system's operations, relaunches the particles when the widget
// is resized, and keeps the user's choices (particle count, mode, colour
// scale) and the run-state flags in an INI file.
class QtSystem : public QtWidget
{
    Q_OBJECT

public:
    static constexpr int ParticlesPerWorker = CParticleSystem::ParticlesPerWorker;

    // Settings live in the file that defaultSettingsPath() names.
    explicit QtSystem(QWidget* parent = nullptr);
    // Settings live in _sFileName; an empty name means no settings file at all:
    // nothing is read or written and the system starts with no particles in
    // mode 3 and colour scale 1.
    QtSystem(const QString& _sFileName, QWidget* parent);
    ~QtSystem() override;

    // The animation itself, for what the widget does not forward.
    CParticleSystem& system() { return m_cSystem; }
    const CParticleSystem& system() const { return m_cSystem; }

    // A negative count builds an empty population; one above
    // CSettingsFile::MaxParticles is capped.
    void setParticle(const int& _iParticle) { m_cSystem.setParticle(_iParticle); }
    void setMode(const int& _iMode) { m_cSystem.setMode(_iMode); }
    void setScale(const int& _iScale) { m_cSystem.setScale(_iScale); }
    int getParticle() const { return m_cSystem.getParticle(); }
    int getMode() const { return m_cSystem.getMode(); }
    int getScale() const { return m_cSystem.getScale(); }
    CColorScale* getColorScale() const { return m_cSystem.getColorScale(); }
    const std::vector<CParticle*>& particles() const { return m_cSystem.particles(); }

    // Workers per pass (CParticleSystem::setThreads).
    void setThreads(const int& _iThreads) { m_cSystem.setThreads(_iThreads); }
    int threadsForPass() const { return m_cSystem.threadsForPass(); }
    static void slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                      unsigned& _iFirst, unsigned& _iLast)
    {
        CParticleSystem::slice(_iCount, _iWorkers, _iWorker, _iFirst, _iLast);
    }

    void step() override;
    bool step(QImage& _cTarget) override;

    // The frame's work as separate passes (CParticleSystem).
    void fillBlack() { m_cSystem.fillBlack(); }
    void parallelDraw() { m_cSystem.parallelDraw(); }
    void parallelAccelerate() { m_cSystem.parallelAccelerate(); }
    void moveParticles() { m_cSystem.moveParticles(); }

    QString settingsPath() const { return m_sFileName; }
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

private:
    CSettingsFile::CValues values() const;
    bool readFlag(const char* _pKey) const;
    void writeFlag(const char* _pKey, const bool& _bValue);

    QString m_sFileName;
    CParticleSystem m_cSystem;
};
