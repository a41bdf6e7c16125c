// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccommandgrammar.h"
#include "display.h"
#include "hackmode.h"
#include "qtsaverscreens.h"
#include "quelmar2f.h"
#include "quelmar3f.h"
#include "quitonsignal.h"
#include "session.h"

#include <QApplication>
#include <cstdio>
#include <vector>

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
    // Qt reads its value-taking options only as "-name value": a word
    // "--display=:1" would be passed over by both, and the run would go to
    // $DISPLAY. Split into two words, it is honoured like the others.
    std::vector<QByteArray> vWords;
    for (int i = 0; i < argc; ++i) {
        const QByteArray cWord(argv[i]);
        // The name is plain ASCII: its length in characters is its length in bytes.
        const int iName = i ? CCommandGrammar::qtValueOptionLength(QString::fromLocal8Bit(cWord)) : 0;
        if (iName > 0) {
            vWords.push_back(cWord.left(iName));
            vWords.push_back(cWord.mid(iName + 1));
        } else {
            vWords.push_back(cWord);
        }
    }
    std::vector<char*> vArgv;
    for (QByteArray& cWord : vWords)
        vArgv.push_back(cWord.data());
    vArgv.push_back(nullptr);
    int iArgc = static_cast<int>(vWords.size());
    char** pArgv = vArgv.data();

    // The Unix screen-saver options are read before the application object,
    // so that --help, --version and a bad line need no display.
    QStringList vLine;
    for (int i = 0; i < iArgc; ++i)
        vLine.append(QString::fromLocal8Bit(pArgv[i]));
    CCommandLine cLine;
    const CCommandLine::EAction eAction = cLine.parse(vLine);
    if (eAction != CCommandLine::EAction::Windows && eAction != CCommandLine::EAction::Hack)
        return printCommandLine(cLine, eAction);
    const bool bHack = eAction == CCommandLine::EAction::Hack;
    const CCommandLine::EBranch eBranch = cLine.branch();
    const platform::SessionRole eRole =
        bHack || eBranch == CCommandLine::EBranch::Preview ? platform::SessionRole::Foreign
        : eBranch == CCommandLine::EBranch::Saver          ? platform::SessionRole::Saver
                                                           : platform::SessionRole::Dialog;
    // A preview's host is checked before the session and the display: a bad
    // line ends with the same status whether a display can be reached or not.
    platform::NativeHandle iHost = 0;
    if (!bHack && eBranch == CCommandLine::EBranch::Preview) {
        QString sError;
        if (!cLine.previewHost(iHost, sError)) {
            std::fprintf(stderr, "quelmar: %s\n", qPrintable(sError));
            return 2;
        }
    }
    if (!prepareSession(eRole, bHack))
        return 2;
    // Every way of running needs a display: without one, say so in a line
    // or two instead of Qt's abort.
    const platform::DisplayCheck cDisplay = platform::checkDisplay(iArgc, pArgv);
    if (cDisplay.status != 0) {
        for (const QString& sLine : QString::fromStdString(cDisplay.message).split(QLatin1Char('\n')))
            std::fprintf(stderr, "quelmar: %s\n", qPrintable(sLine));
        return cDisplay.status;
    }

    if (!bHack && eBranch == CCommandLine::EBranch::Saver)
        QtSaverScreens::useDevicePixels();
    QApplication cApplication(iArgc, pArgv);
    QCoreApplication::setApplicationName(QStringLiteral("Quelmar Qt"));
    // A stop request ends the loop, so the windows below withdraw their flags.
    platform::quitOnSignals();
    if (bHack)
        return runHack(cLine);

    int iResult = 0;
    if (eBranch == CCommandLine::EBranch::Saver) {
        // A window on every screen, following the screens as they change.
        QtSaverScreens cScreens(cLine.grammar());
        if (!cScreens.start()) {
            // No window could ever close the loop: end at once instead.
            std::fputs("quelmar: /s found no screen to run on\n", stderr);
            return 1;
        }
        iResult = cApplication.exec();
    } else if (eBranch == CCommandLine::EBranch::Preview) {
        // Without a window to draw into there is nothing to do: say so and
        // end before the preview writes its flag.
        const QString sHost = cLine.hostShown();
        if (!canReachForeignWindows("/p")) {
            iResult = 2;
        } else if (!Quelmar2F::isHost(iHost)) {
            std::fprintf(stderr, "quelmar: %s: no such window\n", qPrintable(sHost));
            iResult = 2;
        } else {
            Quelmar2F cPreview(iHost, nullptr);
            if (!cPreview.embedded()) {
                std::fprintf(stderr, "quelmar: %s: cannot draw into that window (an input-only window?)\n",
                             qPrintable(sHost));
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
