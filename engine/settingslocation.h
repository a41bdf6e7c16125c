// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the settings file of this copy of the program lives. Every window,
// tool and helper that reads or writes the file asks here, so they all agree.
//
// "Quelmar.ini" beside the executable when that file exists or the folder
// is not an install folder (platform::isInstallFolder: a portable copy);
// otherwise "Quelmar.ini" in the user's
// configuration folder (QStandardPaths::AppConfigLocation), which the first
// write creates. Needs the application object and its name.
QString defaultSettingsPath();
