// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The settings a user chooses, as rows: each says the key the settings file
// stores it under and how, the command-line option that sets it, the value a
// system starts with, the values it takes and the names of its values (the
// mode table's, the colour scales' own, what the saver does on battery and
// how it uses the monitors),
// its help line, its field of CValues and its words in the package's files.
// The settings file, the command-line grammar and its help, and the
// package's XScreenSaver settings and manual page (tools/options) loop over
// the rows; the dialog and the render tool read them too. Adding a setting
// is one row (and its field).
class COptionTable
{
public:
    // The values of onBattery().
    static constexpr int OnBatteryAnimate = 0;
    static constexpr int OnBatteryBlack = 1;
    // The values of monitors(): how the saver uses several monitors.
    static constexpr int MonitorsEach = 0; // every monitor its own animation
    static constexpr int MonitorsSame = 1; // the same animation, from one seed
    static constexpr int MonitorsSpan = 2; // one animation over the whole desk
    static constexpr int MonitorsMain = 3; // the primary monitor only, the others black

    // One value of each setting.
    struct CValues
    {
        int m_iParticle;
        int m_iMode;
        int m_iScale;
        // OnBatteryAnimate or OnBatteryBlack.
        int m_iOnBattery = OnBatteryAnimate;
        // MonitorsEach to MonitorsMain.
        int m_iMonitors = MonitorsEach;
    };

    // How the settings file holds a row's value.
    enum class EStored
    {
        // A number, read within the row's range (the nearest end of it).
        Count,
        // A number, read as it is: an index beyond the row's names is
        // left to what uses it.
        Index,
        // The name in lower case, written only once chosen (the file of a
        // user who never chose stays as older copies wrote it); a name or
        // number out of the row reads as the default.
        Name
    };

    struct COption
    {
        const char* m_pKey;    // in the settings file
        const char* m_pOption; // on the command line, without "--"
        int m_iDefault;
        int m_iLow;
        int m_iHigh;
        // Named values, index by index (empty for a count).
        QStringList m_vNames;
        EStored m_eStored;
        int CValues::*m_pValue;
        // The help line: its value's word ("N"), and its text, "%1" standing
        // for the choices (and the default, where a usage text shows it).
        const char* m_pWord;
        const char* m_pHelp;
        // Read by the grammar every program shares; else by the one that
        // adds it (the hack's --on-battery).
        bool m_bShared;
        // The XScreenSaver panel's words: for a count its label and the
        // slider's right end; for named values the first item's (the value
        // from the settings file), then, where the names alone do not say
        // what they set, one item per name.
        QStringList m_vPanel;
        // The manual page's text for it, in roff: %1 the names in bold, %2
        // the range ("0 to 3"), %3 the default as a user reads it.
        const char* m_pManual;

        // The index of a name in any case, or a whole number in range; -1
        // for anything else.
        int find(const QString& _sText) const;
        // "dragon, fountain, ring, rotor (or 0 to 3)": what a command line takes.
        QString choices() const;
        // The default as a user reads it: its name, or the number.
        QString defaultText() const;
    };

    // Text that is a whole number from _iLow to _iHigh, in plain decimal
    // digits (no sign, space, exponent or hexadecimal), into _iValue.
    static bool toNumber(const QString& _sText, const qint64& _iLow, const qint64& _iHigh, qint64& _iValue);

    // Every row, in the order files and usage texts list them.
    static const QVector<COption>& rows();
    // The row of a field of CValues (every field has one).
    static const COption& row(int CValues::*_pValue);

    static const COption& particle();
    static const COption& mode();
    static const COption& scale();
    // What the saver does while the machine runs on battery or saves power:
    // the file stores the name in lower case ("animate", "black").
    static const COption& onBattery();
    // How the saver ("/s") uses the monitors: the file stores the name in
    // lower case ("each", "same", "span", "main").
    static const COption& monitors();

    // Counts above this are capped: about a gigabyte of particles.
    static constexpr int MaxParticles = 10000000;
    // The dialog's slider goes from 1 to here; larger counts come from the
    // settings file or the command line.
    static constexpr int SliderMax = 500000;
    // What a system starts with when there is no settings file.
    static constexpr CValues Defaults{100000, 3, 1, OnBatteryAnimate, MonitorsEach};
};
