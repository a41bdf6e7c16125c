// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-host: runs the saver as a screen-saver control panel would, so that
// the preview, the dialog and the full-screen saver can be tried on X11.

#include "qthostwindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication cApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelmar-host"));

    QCommandLineParser cParser;
    cParser.setApplicationDescription(QStringLiteral("Runs the Quelmar saver as a screen-saver host does."));
    cParser.addHelpOption();
    const QCommandLineOption cProgram(
        QStringLiteral("program"), QStringLiteral("The saver to run (default: quelmar beside this program)."),
        QStringLiteral("path"));
    cParser.addOption(cProgram);
    cParser.process(cApplication);

    const QString sProgram = cParser.isSet(cProgram)
                                 ? cParser.value(cProgram)
                                 : QCoreApplication::applicationDirPath() + QStringLiteral("/quelmar");
    const QFileInfo cInfo(sProgram);
    if (!cInfo.isFile() || !cInfo.isExecutable()) {
        std::fprintf(stderr, "quelmar-host: %s is not an executable file\n", qPrintable(sProgram));
        return 2;
    }

    QtHostWindow cWindow(cInfo.absoluteFilePath());
    cWindow.show();
    cWindow.startPreview();
    return cApplication.exec();
}
