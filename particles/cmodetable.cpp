// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmodetable.h"

// Turns a mode index into its name; an index outside the table gives a null QString.
QString CModeTable::name(const int& _iMode)
{
    if (_iMode < 0 || _iMode >= Count)
        return QString();
    return QLatin1String(Names[static_cast<std::size_t>(_iMode)]);
}
