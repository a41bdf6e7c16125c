// SPDX-License-Identifier: GPL-3.0-or-later
#include "coptiontable.h"

#include "ccolorscale.h"
#include "cmodetable.h"

#include <QRegularExpression>

namespace {

QStringList modeNames()
{
    QStringList vNames;
    for (int i = 0; i < CModeTable::Count; ++i)
        vNames << CModeTable::name(i);
    return vNames;
}

QStringList scaleNames()
{
    QStringList vNames;
    for (int i = 0; i < CColorScale::Count; ++i)
        vNames << CColorScale::name(i);
    return vNames;
}

} // namespace

const COptionTable::COption& COptionTable::particle()
{
    static const COption cOption{"Particle", "particles", Defaults.m_iParticle, 0, MaxParticles, {}};
    return cOption;
}

const COptionTable::COption& COptionTable::mode()
{
    static const COption cOption{"Mode", "mode", Defaults.m_iMode, 0, CModeTable::Count - 1, modeNames()};
    return cOption;
}

const COptionTable::COption& COptionTable::scale()
{
    static const COption cOption{"Scale",     "scale", Defaults.m_iScale, 0, CColorScale::Count - 1,
                                 scaleNames()};
    return cOption;
}

const COptionTable::COption& COptionTable::onBattery()
{
    static const COption cOption{"OnBattery",      "on-battery",
                                 OnBatteryAnimate, OnBatteryAnimate,
                                 OnBatteryBlack,   {QStringLiteral("Animate"), QStringLiteral("Black")}};
    return cOption;
}

int COptionTable::COption::find(const QString& _sText) const
{
    for (int i = 0; i < m_vNames.size(); ++i)
        if (_sText.compare(m_vNames.at(i), Qt::CaseInsensitive) == 0)
            return i;
    qint64 iValue = -1;
    return toNumber(_sText, m_iLow, m_iHigh, iValue) ? static_cast<int>(iValue) : -1;
}

QString COptionTable::COption::choices() const
{
    if (m_vNames.isEmpty())
        return QStringLiteral("%1 to %2").arg(m_iLow).arg(m_iHigh);
    return m_vNames.join(QStringLiteral(", ")).toLower() +
           QStringLiteral(" (or %1 to %2)").arg(m_iLow).arg(m_iHigh);
}

QString COptionTable::COption::defaultText() const
{
    if (m_iDefault >= 0 && m_iDefault < m_vNames.size())
        return m_vNames.at(m_iDefault);
    return QString::number(m_iDefault);
}

bool COptionTable::toNumber(const QString& _sText, const qint64& _iLow, const qint64& _iHigh, qint64& _iValue)
{
    static const QRegularExpression cDigits(QStringLiteral("^[0-9]{1,18}$"));
    if (!cDigits.match(_sText).hasMatch())
        return false;
    const qint64 iValue = _sText.toLongLong();
    if (iValue < _iLow || iValue > _iHigh)
        return false;
    _iValue = iValue;
    return true;
}
