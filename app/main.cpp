// SPDX-License-Identifier: GPL-3.0-or-later
#include "hackmode.h"
#include "quelmar1f.h"
#include "quelmar2f.h"
#include "quelmar3f.h"
#include "quitonsignal.h"

#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <vector>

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
        const QList<QScreen*> vScreens = QGuiApplication::screens();
        if (vScreens.isEmpty()) {
            // No window could ever close the loop: end at once instead.
            std::fputs("quelmar: /s found no screen to run on\n", stderr);
            return 1;
        }
        // Every window is built (and loads its settings) before any is shown.
        std::vector<Quelmar1F*> vWindows;
        for (int i = 0; i < vScreens.size(); ++i)
            vWindows.push_back(new Quelmar1F(nullptr));
        for (int i = 0; i < vScreens.size(); ++i) {
            // Without a window manager a full-screen window stays on the first
            // screen unless it is told its screen before it is shown.
            vWindows[i]->winId();
            vWindows[i]->windowHandle()->setScreen(vScreens[i]);
            vWindows[i]->setGeometry(vScreens[i]->availableGeometry());
            vWindows[i]->showFullScreen();
        }
        iResult = cApplication.exec();
        for (auto it = vWindows.rbegin(); it != vWindows.rend(); ++it)
            delete *it;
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
