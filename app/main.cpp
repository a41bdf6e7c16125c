// SPDX-License-Identifier: GPL-3.0-or-later
#include "display.h"
#include "hackmode.h"
#include "qtsaverscreens.h"
#include "quelmar2f.h"
#include "quelmar3f.h"
#include "quitonsignal.h"
#include "session.h"

#include <QApplication>
#include <cstdio>

namespace {

// Prepares the session for the way of running; false, after one line on
// stderr, when it cannot run there: a preview or a hack draws into another
// process's window, which only an X server has.
bool prepareSession(const platform::SessionRole& _eRole, const bool& _bHack)
{
    if (platform::prepareSession(_eRole))
        return true;
    std::fprintf(stderr,
                 "quelmar: %s needs an X server to draw into another window; this Wayland session has none\n",
                 _bHack ? "hack mode" : "/p");
    return false;
}

} // namespace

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
    const bool bHack = eAction == CCommandLine::EAction::Hack;
    const QString sFirstWord = vLine.value(1).toLower();
    const platform::SessionRole eRole = bHack || sFirstWord == QLatin1String("/p")
                                            ? platform::SessionRole::Foreign
                                        : sFirstWord == QLatin1String("/s") ? platform::SessionRole::Saver
                                                                            : platform::SessionRole::Dialog;
    if (!prepareSession(eRole, bHack))
        return 2;
    // Every way of running needs a display: without one, say so in a line
    // or two instead of Qt's abort.
    const platform::DisplayCheck cDisplay = platform::checkDisplay(argc, argv);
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
