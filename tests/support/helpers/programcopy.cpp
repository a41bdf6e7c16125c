// SPDX-License-Identifier: GPL-3.0-or-later
#include "programcopy.h"

#include "settings.h"

#include <QFile>

// Copies a program into a temporary folder; m_sPath is set only when the copy succeeded, which is
// how isValid() learns of a failure.
CProgramCopy::CProgramCopy(const QString& _sSource, const QString& _sName)
{
    const QString sTarget = m_cDir.filePath(_sName);
    if (m_cDir.isValid() &&
        QFile::copy(_sSource.isEmpty() ? QStringLiteral(QUELMAR_EXECUTABLE) : _sSource, sTarget))
        m_sPath = sTarget;
}

bool CProgramCopy::writeSettings(const QVariantMap& _vValues) const
{
    // Without the :: the name would find this method.
    return ::writeSettings(settingsPath(), _vValues);
}
