// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingslocation.h"

#include <QCoreApplication>

QString defaultSettingsPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Quelmar.ini");
}
