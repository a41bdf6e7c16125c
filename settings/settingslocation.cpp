// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingslocation.h"

#include "csettingsfile.h"
#include "file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

QString defaultSettingsPath()
{
    const QString sDir = QCoreApplication::applicationDirPath();
    const QString sBeside = sDir + QStringLiteral("/Quelmar.ini");
    if (!platform::isInstallFolder(sDir.toUtf8().constData()))
        return sBeside;
    QString sConfig = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Qt takes the configuration folder from the environment as it is:
    // root started with a user's HOME or XDG_CONFIG_HOME would write in that
    // user's home. The system's answer, where it has one, is this user's own.
    const QString sOwnConfig = QString::fromStdString(platform::configHome());
    const QString sQtConfig = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!sOwnConfig.isEmpty() && sConfig.startsWith(sQtConfig))
        sConfig = sOwnConfig + sConfig.mid(sQtConfig.size());
    const QString sOwn = sConfig + QStringLiteral("/Quelmar.ini");
    // Earlier versions kept the settings beside an installed copy too. Such
    // a file is the user's only when he may write it (root's file in
    // /usr/bin is no other user's); its flags are long stale.
    const CSettingsFile cOld(sBeside);
    CSettingsFile cOwn(sOwn);
    if (cOld.exists() && QFileInfo(sBeside).isWritable() && !cOwn.exists() && !QFileInfo::exists(sOwn))
        cOwn.storeSettings(cOld.settings());
    return sOwn;
}

namespace {

// Set once the process chose; read by every window it builds.
std::optional<QString>& chosenPath()
{
    static std::optional<QString> s_sPath;
    return s_sPath;
}

} // namespace

QString settingsPath()
{
    return chosenPath() ? *chosenPath() : defaultSettingsPath();
}

void useSettingsPath(const QString& _sPath)
{
    chosenPath() = _sPath;
}
