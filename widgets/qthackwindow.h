// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform.h"
#include "qtsystem.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>

// The animation as a screen-saver hack: drawn into a window another program
// owns (XScreenSaver's, a settings preview's, or the root window), filling it
// and following its size. Its settings come from its maker (hack mode reads
// the file and builds it with no settings path: useSettingsPath), so it
// never writes the file, sets no run-state flag and takes no input: the daemon owns input and ends
// the hack with SIGTERM. With the frame rate shown, a small text in the lower
// left corner gives frames per second and the frame step's mean time. With
// "black" on battery it is black while the machine saves power.
class QtHackWindow : public QtSystem, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    // Builds the population of _cValues at once: the file's count is never
    // built first when the command line asks for another.
    QtHackWindow(const COptionTable::CValues& _cValues, const bool& _bFps, QWidget* parent = nullptr);
    ~QtHackWindow() override;

    // Makes the window a child of _iHost covering it. False when _iHost
    // names no window.
    bool embed(const platform::NativeHandle& _iHost);

    void step() override;
    bool step(QImage& _cTarget) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

protected:
    bool hasOverlay() const override { return m_bFps && !m_sFps.isEmpty(); }
    void paintOverlay(QPainter& _cPainter) override;

private:
    // Counts the frame that took _iNs for the rate shown.
    void countFrame(const qint64& _iNs);

    platform::NativeHandle m_iHost = 0;
    bool m_bFps;
    QElapsedTimer m_cSecond;
    int m_iFrames = 0;
    qint64 m_iStepNs = 0;
    QString m_sFps;
};
