// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the settings file of this copy of the program lives. Every window,
// tool and helper that reads or writes the file asks here, so they all agree.
//
// A portable copy (platform::isInstallFolder says its folder is not an
// install folder: a build folder, a copy in a folder of the user's own)
// keeps "Quelmar.ini" beside the executable. An installed copy keeps each
// user's "Quelmar.ini" in that user's configuration folder
// (QStandardPaths::AppConfigLocation, below the configuration folder that
// platform::configHome() finds to be his own: root started with a user's
// HOME keeps his own), and never writes beside itself. A "Quelmar.ini" an older version left beside an
// installed copy is taken as the user's own only when the user may write
// it: its three settings are copied once into the user's file, while that
// file does not exist yet; otherwise it is ignored. Needs the application
// object and its name.
QString defaultSettingsPath();

// The settings file this process's windows keep their settings in (the one
// seam that points them elsewhere): defaultSettingsPath(), unless
// useSettingsPath() chose another. An empty path means none, so nothing is
// read or written: hack mode, which reads the file once itself and never
// writes it, and tests that keep files of their own.
QString settingsPath();
void useSettingsPath(const QString& _sPath);
