// SPDX-License-Identifier: GPL-3.0-or-later
#include "qthostwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

// A small window that starts the saver as separate processes: a preview drawn into a black area,
// and a panel process, either the settings dialog or the full-screen saver. Both buttons share one
// panel slot, so either refuses to start while the other's process runs. When a panel process
// finishes, control returns to startPreview, which does nothing if the preview is still alive.
// Finished process objects stay until the next launch into their slot replaces them.
QtHostWindow::QtHostWindow(const QString& _sProgram, QWidget* parent) : QWidget(parent), m_sProgram(_sProgram)
{
    setWindowTitle(QStringLiteral("Quelmar host"));
    // A native window of its own, so that it has an id to hand to the preview.
    m_pArea = new QWidget(this);
    m_pArea->setAttribute(Qt::WA_NativeWindow);
    m_pArea->setFixedSize(320, 200);
    // Without this a plain child widget would not paint the palette's black.
    m_pArea->setAutoFillBackground(true);
    QPalette cPalette = m_pArea->palette();
    cPalette.setColor(QPalette::Window, Qt::black);
    m_pArea->setPalette(cPalette);

    QPushButton* pSettings = new QPushButton(QStringLiteral("Settings..."), this);
    QPushButton* pFullScreen = new QPushButton(QStringLiteral("Full screen"), this);
    connect(pSettings, &QPushButton::clicked, this, &QtHostWindow::slotSettings);
    connect(pFullScreen, &QPushButton::clicked, this, &QtHostWindow::slotFullScreen);

    QHBoxLayout* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pSettings);
    pButtons->addWidget(pFullScreen);
    QVBoxLayout* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pArea, 0, Qt::AlignHCenter);
    pLayout->addLayout(pButtons);
}

QtHostWindow::~QtHostWindow()
{
    // The preview ends by itself once its area is gone; killing it instead
    // would leave its flag set.
    delete m_pArea;
    // startPreview tests this null, so a panel that finishes during the event processing below
    // starts no new preview.
    m_pArea = nullptr;
    if (isRunning(m_pPreview)) {
        // Sends the area's destruction to the X server.
        QCoreApplication::processEvents();
        // Blocks for at most 5 seconds; a preview still running then is killed when its QProcess,
        // a child of this window, is destroyed.
        if (!m_pPreview->waitForFinished(5000))
            std::fprintf(stderr, "quelmar-host: the preview did not end with its area\n");
    }
}

void QtHostWindow::startPreview()
{
    if (isRunning(m_pPreview) || !m_pArea)
        return;
    delete m_pPreview;
    // The id goes as a separate decimal argument: window 0x1400007 gives "/p" "20971527".
    m_pPreview = launch({QStringLiteral("/p"), QString::number(m_pArea->winId())});
    connect(m_pPreview, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [](int _iCode, QProcess::ExitStatus _eStatus) {
                if (_eStatus == QProcess::NormalExit)
                    std::printf("quelmar-host: the preview ended with status %d\n", _iCode);
                else
                    std::printf("quelmar-host: the preview crashed\n");
                std::fflush(stdout);
            });
}

void QtHostWindow::closeEvent(QCloseEvent* event)
{
    // As the control panel waits for its dialog, so that no flag is left set.
    if (isRunning(m_pPanel)) {
        std::fprintf(stderr, "quelmar-host: the settings dialog or the saver still runs\n");
        // The window stays open and the user must close it again later; a running preview does not
        // hold it back, as the destructor ends that.
        event->ignore();
        return;
    }
    event->accept();
}

void QtHostWindow::slotSettings()
{
    if (isRunning(m_pPanel))
        return;
    delete m_pPanel;
    m_pPanel = launch({});
    connect(m_pPanel, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QtHostWindow::startPreview);
}

void QtHostWindow::slotFullScreen()
{
    if (isRunning(m_pPanel))
        return;
    delete m_pPanel;
    m_pPanel = launch({QStringLiteral("/s")});
    connect(m_pPanel, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QtHostWindow::startPreview);
}

QProcess* QtHostWindow::launch(const QStringList& _vArguments)
{
    std::printf("quelmar-host: %s\n",
                qPrintable((QStringList(m_sProgram) + _vArguments).join(QLatin1Char(' '))));
    // Flushed before the start, so this line precedes the child's output, which goes to the same
    // stdout.
    std::fflush(stdout);
    QProcess* pProcess = new QProcess(this);
    pProcess->setProcessChannelMode(QProcess::ForwardedChannels);
    connect(pProcess, &QProcess::errorOccurred, this, [this](QProcess::ProcessError _eError) {
        if (_eError == QProcess::FailedToStart)
            std::fprintf(stderr, "quelmar-host: cannot start %s\n", qPrintable(m_sProgram));
    });
    // Comes after the errorOccurred connection, since a failure may be reported from within
    // start(). A process that fails to start emits no finished signal, so no preview restart
    // follows.
    pProcess->start(m_sProgram, _vArguments);
    return pProcess;
}

bool QtHostWindow::isRunning(const QProcess* _pProcess)
{
    // Null means nothing was launched yet; a process still starting counts as running.
    return _pProcess && _pProcess->state() != QProcess::NotRunning;
}
