// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what a user feels while dragging the dialog's particle slider from
// 1 to 500,000: the real dialog on the current X display, its slider dragged
// by xdotool as a hand would, every preview frame counted through drawEvent.
// Not a test: it prints figures and runs only by hand, for example
//
//     xvfb-run -a -s '-screen 0 1024x768x24' build/tests/drag_dialog 3 100 0.01
//
// Arguments: the mode (default 3), the number of pointer moves (100) and the
// pause between two moves in seconds (0.01). The settings file is a
// temporary one.

#include "qtsystem.h"
#include "quelmar3f.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication cApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelmar Qt"));
    const QStringList vArguments = QCoreApplication::arguments();
    const int iMode = vArguments.value(1, QStringLiteral("3")).toInt();
    const int iMoves = std::max(1, vArguments.value(2, QStringLiteral("100")).toInt());
    const QString sPause = vArguments.value(3, QStringLiteral("0.01"));

    QTemporaryDir cDir;
    const QString sFile = cDir.filePath(QStringLiteral("Quelmar.ini"));
    {
        QSettings cSettings(sFile, QSettings::IniFormat);
        cSettings.setValue(QStringLiteral("Particle"), 1);
        cSettings.setValue(QStringLiteral("Mode"), iMode);
        cSettings.setValue(QStringLiteral("Scale"), 1);
    }
    Quelmar3F cDialog(sFile, nullptr);
    cDialog.show();
    if (!QTest::qWaitForWindowExposed(&cDialog)) {
        std::fprintf(stderr, "drag_dialog: the dialog did not appear\n");
        return 1;
    }
    QTest::qWait(500);
    QtSystem* pSystem = cDialog.findChild<QtSystem*>();
    QSlider* pSlider = cDialog.findChild<QSlider*>();

    qRegisterMetaType<QImage*>();
    QSignalSpy cValues(pSlider, &QSlider::valueChanged);
    QElapsedTimer cClock;
    cClock.start();
    QVector<qint64> vFrameTimes;
    QObject::connect(pSystem, &QtWidget::drawEvent, [&] { vFrameTimes << cClock.elapsed(); });

    // Press on the handle at the left end, move past the right end, release.
    const int y = pSlider->height() / 2;
    const QPoint cFrom = pSlider->mapToGlobal(QPoint(2, y));
    const QPoint cTo = pSlider->mapToGlobal(QPoint(pSlider->width() + 40, y));
    QStringList vDrag = {QStringLiteral("mousemove"), QString::number(cFrom.x()), QString::number(cFrom.y()),
                         QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int i = 1; i <= iMoves; ++i)
        vDrag << QStringLiteral("sleep") << sPause << QStringLiteral("mousemove")
              << QString::number(cFrom.x() + (cTo.x() - cFrom.x()) * i / iMoves)
              << QString::number(cFrom.y());
    vDrag << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess cXdotool;
    const qint64 iStart = cClock.elapsed();
    cXdotool.start(QStringLiteral("xdotool"), vDrag);
    while (cXdotool.state() != QProcess::NotRunning)
        QTest::qWait(5);
    const qint64 iEnd = cClock.elapsed();
    QTest::qWait(300);

    // Frames inside the drag, and the longest wait for a frame from the
    // press to the first frame after the release.
    int iInDrag = 0;
    qint64 iLongest = 0, iLast = iStart;
    for (const qint64 iTime : vFrameTimes) {
        if (iTime < iStart)
            continue;
        iLongest = std::max(iLongest, iTime - iLast);
        iLast = iTime;
        if (iTime > iEnd)
            break;
        ++iInDrag;
    }
    std::printf("mode %d: drag %lld ms, %d slider values applied, %d frames during the drag, longest gap "
                "%lld ms; slider %d, preview %d particles\n",
                iMode, static_cast<long long>(iEnd - iStart), static_cast<int>(cValues.size()), iInDrag,
                static_cast<long long>(iLongest), pSlider->value(), pSystem->getParticle());
    return pSlider->value() == 500000 && pSystem->getParticle() == 500000 ? 0 : 1;
}
