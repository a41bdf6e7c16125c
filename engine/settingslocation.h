// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where the settings file of this copy of the program lives. Every window,
// tool and helper that reads or writes the file asks here, so they all agree.
QString defaultSettingsPath();
