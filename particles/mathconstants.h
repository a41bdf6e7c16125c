// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// π as the particles use it: the double nearest to it.
constexpr double kPi = 3.141592653589793;
