// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "coptiontable.h"

#include <QMap>
#include <QString>
#include <QStringList>

// The command-line grammar of quelmar and quelmar-render, one piece of code
// so that both take the same words with the same ranges and messages.
//
// An option is "--name" or "-name", its value the next argument or written
// "--name=value". Every option may come once; any other word is refused.
// Both programs share the options table's shared rows (--particles, --mode,
// --scale), -h/--help and --version; each adds options of its own. A row's
// value is checked here against its row.
class CCommandGrammar
{
public:
    // A program's own option: its name, and whether it takes a value.
    struct COwnOption
    {
        QString m_sName;
        bool m_bValue;
    };

    // _vRows: rows of the options table the program reads besides the
    // shared ones, checked and placed as those are.
    explicit CCommandGrammar(const QList<COwnOption>& _vOwn,
                             const QList<const COptionTable::COption*>& _vRows = {});

    // True when _sArgument is an option this grammar knows, in any form.
    bool isOption(const QString& _sArgument) const;

    // _vArguments holds the program's name first. With _bQtOptions, Qt's own
    // options (-platform NAME, -display NAME, ...) are passed over, as the
    // application object takes them out later. False, with a one-line reason
    // in error(), for a line that cannot be read: an unknown word, an option
    // twice, a value missing or a value on a flag, and (unless help or the
    // version is asked for) a shared option's value out of range.
    bool parse(const QStringList& _vArguments, const bool& _bQtOptions);
    QString error() const { return m_sError; }

    bool help() const { return m_bHelp; }
    bool version() const { return m_bVersion; }
    // -1 when the option was not given.
    int particles() const { return m_cGiven.m_iParticle; }
    int mode() const { return m_cGiven.m_iMode; }
    int scale() const { return m_cGiven.m_iScale; }
    int onBattery() const { return m_cGiven.m_iOnBattery; }
    int monitors() const { return m_cGiven.m_iMonitors; }
    // _cBase with the values the line gives in their place.
    COptionTable::CValues over(const COptionTable::CValues& _cBase) const;

    // A program's own option, as given: isSet() for a flag, value() for the rest.
    bool isSet(const QString& _sName) const { return m_vValues.contains(_sName); }
    QString value(const QString& _sName) const { return m_vValues.value(_sName); }

    // The shared options' lines of a usage text; with the defaults when the
    // program starts from them (quelmar-render) rather than a settings file.
    static QString helpText(const bool& _bDefaults);
    // A row's line of a usage text.
    static QString helpLine(const COptionTable::COption& _cRow, const bool& _bDefault);

    // _vArguments (the program's name first) without Qt's own options and
    // their values, as the application object will take them out.
    static QStringList withoutQtOptions(const QStringList& _vArguments);
    // For one of Qt's value-taking options written "-name=value" or
    // "--name=value" (which Qt itself does not read), the length of
    // "-name" or "--name"; else 0. main() splits such a word in two.
    static int qtValueOptionLength(const QString& _sArgument);

    // An argument as a message shows it: cut after 40 characters (a pasted
    // file must not fill the terminal), control characters as "?".
    static QString shown(const QString& _sArgument);

private:
    bool fail(const QString& _sError);
    const COwnOption* find(const QString& _sName) const;
    bool readRows();

    QList<COwnOption> m_vOptions;
    QMap<QString, QString> m_vValues;
    bool m_bHelp = false;
    bool m_bVersion = false;
    QList<const COptionTable::COption*> m_vRows;
    // The rows' values as given, -1 where not.
    COptionTable::CValues m_cGiven{-1, -1, -1, -1, -1};
    QString m_sError;
};
