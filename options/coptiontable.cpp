// SPDX-License-Identifier: GPL-3.0-or-later
#include "coptiontable.h"

#include "ccolorscale.h"
#include "cmodetable.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Holds the one table of settings and the reading and wording of their values. rows() builds the
// table on first use, taking the names of modes and colour scales from their own classes, and the
// named accessors pick a row by the CValues field it fills. A row's find() turns text into a value
// by name first and then through toNumber(), while choices() and defaultText() word the same row
// for messages and help.
QStringList modeNames()
{
    QStringList vNames;
    for (int i = 0; i < CModeTable::Count; ++i)
        vNames << CModeTable::name(i);
    return vNames;
}

// The position in the list is the value itself, so the names must be added in index order without
// gaps.
QStringList scaleNames()
{
    QStringList vNames;
    for (int i = 0; i < CColorScale::Count; ++i)
        vNames << CColorScale::name(i);
    return vNames;
}

} // namespace

// The table is a local static, so it is built once and its rows keep their addresses;
// CCommandGrammar holds pointers to them.
const QVector<COptionTable::COption>& COptionTable::rows()
{
    // The entries follow the order of COption's members. Neighbours of one type, such as default,
    // low and high, can be swapped without the compiler noticing. A named row's range has to run
    // from 0 to its last name, because find() returns positions in the list for names but checks
    // numbers against the range.
    static const QVector<COption> vRows{
        {"Particle",
         "particles",
         Defaults.m_iParticle,
         0,
         MaxParticles,
         {},
         EStored::Count,
         &CValues::m_iParticle,
         "N",
         "particle count, %1",
         true,
         {QStringLiteral("Particles"), QStringLiteral("Many")},
         "Particle count, %2."},
        {"Mode",
         "mode",
         Defaults.m_iMode,
         0,
         CModeTable::Count - 1,
         modeNames(),
         EStored::Index,
         &CValues::m_iMode,
         "MODE",
         "%1",
         true,
         {QStringLiteral("Mode from the settings file")},
         "%1 ,\nor %2."},
        {"Scale",
         "scale",
         Defaults.m_iScale,
         0,
         CColorScale::Count - 1,
         scaleNames(),
         EStored::Index,
         &CValues::m_iScale,
         "SCALE",
         "colour scale: %1",
         true,
         {QStringLiteral("Colour scale from the settings file")},
         "%1\n(any case), or %2."},
        {"OnBattery",
         "on-battery",
         Defaults.m_iOnBattery,
         OnBatteryAnimate,
         OnBatteryBlack,
         {QStringLiteral("Animate"), QStringLiteral("Black")},
         EStored::Name,
         &CValues::m_iOnBattery,
         "WHAT",
         "%1: black shows black and computes nothing while the machine runs on battery or saves power",
         false,
         {QStringLiteral("On battery: from the settings file"), QStringLiteral("On battery: animate"),
          QStringLiteral("On battery: black, nothing computed")},
         "%1 ,\nor %2 (default %3):\n.B black\nkeeps the window black, computing no frame, while the machine "
         "runs on\n"
         "battery or in a power-saving mode (UPower, power-profiles-daemon)."},
        {"Monitors",
         "monitors",
         Defaults.m_iMonitors,
         MonitorsEach,
         MonitorsMain,
         {QStringLiteral("Each"), QStringLiteral("Same"), QStringLiteral("Span"), QStringLiteral("Main")},
         EStored::Name,
         &CValues::m_iMonitors,
         "HOW",
         "%1: each monitor its own animation, the same animation on every monitor, one animation "
         "across all of them, or the main monitor only with the others black",
         false,
         {QStringLiteral("Monitors: from the settings file"),
          QStringLiteral("Monitors: each its own animation"),
          QStringLiteral("Monitors: the same animation on all"),
          QStringLiteral("Monitors: one animation across all"),
          QStringLiteral("Monitors: the primary one only, the others black")},
         "%1 ,\nor %2 (default %3): how the saver uses several monitors.\n"
         ".B each\ngives every monitor an animation of its own;\n"
         ".B same\nshows the same animation, started from one seed, on every monitor\n"
         "(monitors of one size show the same pixels);\n"
         ".B span\nruns one animation over the rectangle around all monitors, each showing\n"
         "its part of it, with the particle count the whole desk's;\n"
         ".B main\nanimates the primary monitor only and keeps the others black.\n"
         "The hack does the same from its window's monitor (see DESCRIPTION)."}};
    return vRows;
}

const COptionTable::COption& COptionTable::row(int CValues::*_pValue)
{
    const QVector<COption>& vRows = rows();
    // The result is used without a test for the end, so a field added to CValues needs its row
    // before anything looks it up.
    return *std::find_if(vRows.begin(), vRows.end(),
                         [&](const COption& _cRow) { return _cRow.m_pValue == _pValue; });
}

// Like the accessors below, it goes by field and not by position, so the rows can change order
// freely.
const COptionTable::COption& COptionTable::particle()
{
    return row(&CValues::m_iParticle);
}

const COptionTable::COption& COptionTable::mode()
{
    return row(&CValues::m_iMode);
}

const COptionTable::COption& COptionTable::scale()
{
    return row(&CValues::m_iScale);
}

const COptionTable::COption& COptionTable::onBattery()
{
    return row(&CValues::m_iOnBattery);
}

const COptionTable::COption& COptionTable::monitors()
{
    return row(&CValues::m_iMonitors);
}

int COptionTable::COption::find(const QString& _sText) const
{
    // Names go before numbers. On the battery row "BLACK" and "1" both give 1, and "2" gives -1 as
    // it is above the range. A count has no names and goes straight to the number.
    for (int i = 0; i < m_vNames.size(); ++i)
        if (_sText.compare(m_vNames.at(i), Qt::CaseInsensitive) == 0)
            return i;
    qint64 iValue = -1;
    // The cast loses nothing, since an accepted number is at most m_iHigh, an int.
    return toNumber(_sText, m_iLow, m_iHigh, iValue) ? static_cast<int>(iValue) : -1;
}

QString COptionTable::COption::choices() const
{
    // Gives "0 to 10000000" for the particles and "animate, black (or 0 to 1)" for the battery
    // row.
    if (m_vNames.isEmpty())
        return QStringLiteral("%1 to %2").arg(m_iLow).arg(m_iHigh);
    return m_vNames.join(QStringLiteral(", ")).toLower() +
           QStringLiteral(" (or %1 to %2)").arg(m_iLow).arg(m_iHigh);
}

QString COptionTable::COption::defaultText() const
{
    // A count has no names and falls through to its number, "100000" for the particles; the
    // monitors' 0 reads "Each", with the capital of the list.
    if (m_iDefault >= 0 && m_iDefault < m_vNames.size())
        return m_vNames.at(m_iDefault);
    return QString::number(m_iDefault);
}

bool COptionTable::toNumber(const QString& _sText, const qint64& _iLow, const qint64& _iHigh, qint64& _iValue)
{
    // The limit of 18 digits keeps the conversion below from overflowing, as the largest such
    // number is below the 64-bit maximum of about 9.2e18. Leading zeros count towards the 18, and
    // "007" reads as 7.
    static const QRegularExpression cDigits(QStringLiteral("^[0-9]{1,18}$"));
    if (!cDigits.match(_sText).hasMatch())
        return false;
    const qint64 iValue = _sText.toLongLong();
    if (iValue < _iLow || iValue > _iHigh)
        return false;
    // Written only on success, so a caller's starting value survives text that is refused.
    _iValue = iValue;
    return true;
}
