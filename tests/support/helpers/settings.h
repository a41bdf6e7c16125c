// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// Settings files (Quelmar.ini) as the tests write and read them: through
// QSettings, as the program sees them, or as the text the file holds.

// Sets these keys in the file (made when missing) and writes it at once.
bool writeSettings(const QString& _sFile, const QVariantMap& _vValues);

// A key as QSettings reads it; null when absent.
QVariant readSetting(const QString& _sFile, const QString& _sKey);

// A key's value as the file's text holds it ("true", "20000"); empty when
// absent. Read as text: a settings object of the test's own would cache the
// file, and the text shows exactly what was written.
QString settingText(const QString& _sFile, const QString& _sKey);

// What the dialog stores and its flag, as QSettings reads them, on one
// line for one comparison: "Particle Mode Scale 3F", as "3000 3 3 false".
QString dialogKeys(const QString& _sFile);
