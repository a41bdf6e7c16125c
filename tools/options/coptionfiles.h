// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The package's texts made from the option table's rows: the XScreenSaver
// panel's elements and the manual page's entries, so that a new row shows
// in both without a hand edit.
class COptionFiles
{
public:
    // One element per row (a slider for a count, a menu for named values),
    // a blank line between them.
    static QString panel();
    // One .TP entry per row.
    static QString manual();
};
