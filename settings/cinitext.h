// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QVariantMap>

// The text of an INI file read as QSettings::IniFormat reads it, from
// memory: QSettings only reads files, and a copy of the settings file on
// disk for every read would make reading depend on a folder to put it in.
// Keys of other sections come as "Section/key", values as QSettings gives
// them (text, a list of texts, a byte array, invalid for "@Invalid()",
// and the rarer "@Variant(...)", "@DateTime(...)", "@Rect(...)",
// "@Size(...)" and "@Point(...)" as the types they hold): the read-back
// check of a write compares them with what QSettings holds. Lines QSettings
// skips are skipped; a key given twice keeps its last value.
class CIniText
{
public:
    static QVariantMap parse(const QByteArray& _cText);

    // The text of _cBytes as its writer meant it: UTF-16 (told by its mark
    // or by its zero bytes) as UTF-8, then NUL bytes at either end and a
    // UTF-8 byte-order mark dropped. Line ends stay: QSettings reads CRLF.
    static QByteArray plain(const QByteArray& _cBytes);
};
