// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"
#include "hackmode.h"
#include "qtsaverscreens.h"
#include "quelmar2f.h"
#include "quelmar3f.h"
#include "quitonsignal.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // The Unix screen-saver options are read before the application object,
    // so that --help, --version and a bad line need no display.
    QStringList vLine;
    for (int i = 0; i < argc; ++i)
        vLine.append(QString::fromLocal8Bit(argv[i]));
    CCommandLine cLine;
    const CCommandLine::EAction eAction = cLine.parse(vLine);
    if (eAction != CCommandLine::EAction::Windows && eAction != CCommandLine::EAction::Hack)
        return printCommandLine(cLine, eAction);

    // Every other way of running needs a display: without one, say so in a
    // line or two instead of Qt's abort.
    const QString sFirstWord = argc < 2 ? QString() : QString::fromLocal8Bit(argv[1]).toLower();
    const bool bEmbedded = eAction == CCommandLine::EAction::Hack || sFirstWord == QLatin1String("/p");
    const platform::DisplayCheck cDisplay = platform::checkDisplay(
        argc, argv, bEmbedded ? platform::DisplayUse::Embedded : platform::DisplayUse::OwnWindows);
    if (cDisplay.status != 0) {
        for (const QString& sLine : QString::fromStdString(cDisplay.message).split(QLatin1Char('\n')))
            std::fprintf(stderr, "quelmar: %s\n", qPrintable(sLine));
        return cDisplay.status;
    }

    QApplication cApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelmar Qt"));
    // A stop request ends the loop, so the windows below withdraw their flags.
    platform::quitOnSignals();
    if (eAction == CCommandLine::EAction::Hack)
        return runHack(cLine);
    const QStringList vArguments = QCoreApplication::arguments();
    const QString sFirst = argc < 2 ? QString() : vArguments.at(1).toLower();

    int iResult = 0;
    if (sFirst == QLatin1String("/s")) {
        // A window on every screen, following the screens as they change.
        QtSaverScreens cScreens;
        if (!cScreens.start()) {
            // No window could ever close the loop: end at once instead.
            std::fputs("quelmar: /s found no screen to run on\n", stderr);
            return 1;
        }
        iResult = cApplication.exec();
    } else if (sFirst == QLatin1String("/p")) {
        // Without a window to draw into there is nothing to do: say so and
        // end before the preview writes its flag.
        if (vArguments.size() < 3) {
            std::fputs("quelmar: /p needs the id of the host window\n", stderr);
            iResult = 2;
        } else if (!Quelmar2F::isHost(vArguments.at(2).toInt(nullptr, 10))) {
            std::fprintf(stderr, "quelmar: /p %s: no such window\n", qPrintable(vArguments.at(2)));
            iResult = 2;
        } else {
            Quelmar2F cPreview(vArguments.at(2).toInt(nullptr, 10), nullptr);
            if (!cPreview.embedded()) {
                std::fprintf(stderr, "quelmar: /p %s: cannot draw into that window (an input-only window?)\n",
                             qPrintable(vArguments.at(2)));
                return 2;
            }
            cPreview.show();
            iResult = cApplication.exec();
        }
    } else {
        Quelmar3F cDialog(nullptr);
        cDialog.show();
        iResult = cApplication.exec();
    }
    return iResult;
}
