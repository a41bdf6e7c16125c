// SPDX-License-Identifier: GPL-3.0-or-later
#include "cmodetable.h"

QString CModeTable::name(const int& _iMode)
{
    if (_iMode < 0 || _iMode >= Count)
        return QString();
    return QLatin1String(Names[static_cast<std::size_t>(_iMode)]);
}

int CModeTable::find(const QString& _sName)
{
    for (int i = 0; i < Count; ++i)
        if (_sName.compare(name(i), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString CModeTable::choices()
{
    QString sText;
    for (int i = 0; i < Count; ++i)
        sText += (i ? QStringLiteral(", ") : QString()) + name(i).toLower();
    return sText + QStringLiteral(" (or 0 to %1)").arg(Count - 1);
}
