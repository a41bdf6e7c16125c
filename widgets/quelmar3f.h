// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QtSystem;

// The settings dialog: a live preview with the application name and credit
// lines over it, a slider for the particle count, a mode box, a colour-scale
// box, what the saver does on battery and how it uses several monitors. Every
// change goes to the preview at once (the preview itself animates on battery
// too, and is one animation whatever the monitors); OK stores the preview's
// count, mode, scale, on-battery and monitors choices (or, when the file
// cannot be written, says so and stays open), Cancel (or Escape) stores
// nothing. The flag "3F" is true in the settings file for as long as the
// dialog exists.
class Quelmar3F : public QDialog
{
    Q_OBJECT

public:
    // Settings in the file settingsPath() names.
    explicit Quelmar3F(QWidget* parent = nullptr);
    ~Quelmar3F() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void slotComboBoxMode(const int& _iIndex);
    void slotComboBoxScale(const int& _iIndex);
    void slotComboBoxOnBattery(const int& _iIndex);
    void slotComboBoxMonitors(const int& _iIndex);
    void slotOk();
    void slotSlider(const int& _iPosition);

private:
    // Shrinks the preview where the dialog would not fit its screen.
    void fitScreen();

    QtSystem* m_pSystem;
};
