// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QProcess;

// A stand-in for the screen-saver page of a control panel: a preview area in
// which it runs "quelmar /p <id of the area>", and buttons that start the
// settings dialog and the full-screen saver. Like the real host it starts the
// preview again when the dialog or the saver has ended (they close it through
// the flags), and it stays open while one of them runs. Closing it destroys
// the area, which ends the preview; the host waits for that end.
class QtHostWindow : public QWidget
{
    Q_OBJECT

public:
    // _sProgram: the saver executable to start.
    explicit QtHostWindow(const QString& _sProgram, QWidget* parent = nullptr);
    ~QtHostWindow() override;

    // Starts a preview in the area unless one runs.
    void startPreview();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void slotSettings();
    void slotFullScreen();

private:
    // Starts the program with _vArguments, its output going to ours, and says so.
    QProcess* launch(const QStringList& _vArguments);
    static bool isRunning(const QProcess* _pProcess);

    QString m_sProgram;
    QWidget* m_pArea;
    QProcess* m_pPreview = nullptr;
    QProcess* m_pPanel = nullptr; // the dialog or the full-screen saver
};
