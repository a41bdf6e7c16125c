// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingslocation.h"

#include "file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

QString defaultSettingsPath()
{
    const QString sDir = QCoreApplication::applicationDirPath();
    const QString sBeside = sDir + QStringLiteral("/Quelmar.ini");
    // A copy of the program in a folder of its own keeps its settings with it.
    if (QFileInfo::exists(sBeside) || !platform::isInstallFolder(sDir.toUtf8().constData()))
        return sBeside;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/Quelmar.ini");
}
