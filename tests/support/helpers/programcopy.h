// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

// A copy of the program in a temporary folder of its own, so that its
// settings file ("Quelmar.ini" beside it) belongs to one test alone.
class CProgramCopy
{
public:
    // A copy of the given program (empty means this build's quelmar) under
    // the given file name.
    explicit CProgramCopy(const QString& _sSource = QString(),
                          const QString& _sName = QStringLiteral("quelmar"));
    bool isValid() const { return m_cDir.isValid() && !m_sPath.isEmpty(); }
    QString path() const { return m_sPath; }
    QString dir() const { return m_cDir.path(); }
    QString settingsPath() const { return m_cDir.path() + QStringLiteral("/Quelmar.ini"); }
    // Writes these keys into the settings file, through QSettings.
    bool writeSettings(const QVariantMap& _vValues) const;

private:
    QTemporaryDir m_cDir;
    QString m_sPath;
};
