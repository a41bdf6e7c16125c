// SPDX-License-Identifier: GPL-3.0-or-later
#include "csoakreport.h"

#include <algorithm>
#include <functional>

namespace {

// Turns the soak's samples into printed lines and into a verdict. samplesOf() cuts the list into
// minutes by position, not by m_iSecond, so samples must be added in order and without gaps or the
// minutes shift. line() and minute() only format, while growth() compares whole minutes and
// returns one sentence for each figure that got worse. median() gives -1 for no values, the same
// sign a sample uses for no frame rate.
double median(QVector<double> _vValues)
{
    if (_vValues.isEmpty())
        return -1;
    std::sort(_vValues.begin(), _vValues.end());
    const int n = _vValues.size();
    return n % 2 ? _vValues[n / 2] : (_vValues[n / 2 - 1] + _vValues[n / 2]) / 2;
}

} // namespace

QString CSoakReport::line(const CSample& _cSample)
{
    // Second 125 prints as "  2:05": whole minutes padded to three places, the rest to two digits
    // with a zero. A sample without a frame rate shows as -1.0.
    return QStringLiteral("%1:%2  resident %3 MiB  files %4  threads %5  windows %6  %7 fps")
        .arg(_cSample.m_iSecond / 60, 3)
        .arg(_cSample.m_iSecond % 60, 2, 10, QLatin1Char('0'))
        .arg(_cSample.m_cFigures.m_dResidentMiB, 6, 'f', 1)
        .arg(_cSample.m_cFigures.m_iFiles, 3)
        .arg(_cSample.m_cFigures.m_iThreads, 2)
        .arg(_cSample.m_iWindows)
        .arg(_cSample.m_dFps, 4, 'f', 1);
}

QVector<CSoakReport::CSample> CSoakReport::samplesOf(const int& _iMinute) const
{
    // mid() clips at the end of the list, so an unfinished minute gives fewer samples and a later
    // one none. minute() copes with both; growth() indexes all six and may ask for whole minutes
    // only.
    return m_vSamples.mid(_iMinute * SamplesPerMinute, SamplesPerMinute);
}

QString CSoakReport::minute(const int& _iMinute) const
{
    const QVector<CSample> vSamples = samplesOf(_iMinute);
    if (vSamples.isEmpty())
        return QString();
    const auto range = [&](const std::function<double(const CSample&)>& _fValue, const int& _iDecimals) {
        double dLow = _fValue(vSamples.first());
        double dHigh = dLow;
        for (const CSample& cSample : vSamples) {
            dLow = std::min(dLow, _fValue(cSample));
            dHigh = std::max(dHigh, _fValue(cSample));
        }
        // Both ends are unchanged sample values, so exact comparison is enough to print a steady
        // minute as one number.
        return dLow == dHigh
                   ? QString::number(dLow, 'f', _iDecimals)
                   : QStringLiteral("%1-%2").arg(dLow, 0, 'f', _iDecimals).arg(dHigh, 0, 'f', _iDecimals);
    };
    QVector<double> vFps;
    // Intervals without a rate are left out, which also lowers the count printed after "median
    // of".
    for (const CSample& cSample : vSamples)
        if (cSample.m_dFps >= 0)
            vFps.append(cSample.m_dFps);
    return QStringLiteral("minute %1: resident %2 MiB, files %3, threads %4, %5 fps (median of %6)")
        .arg(_iMinute + 1)
        .arg(range([](const CSample& _c) { return _c.m_cFigures.m_dResidentMiB; }, 1))
        .arg(range([](const CSample& _c) { return double(_c.m_cFigures.m_iFiles); }, 0))
        .arg(range([](const CSample& _c) { return double(_c.m_cFigures.m_iThreads); }, 0))
        .arg(median(vFps), 0, 'f', 1)
        .arg(vFps.size());
}

QStringList CSoakReport::growth() const
{
    QStringList vGrown;
    // Also guards the fixed indexing below: from here on every minute asked for is whole. Samples
    // of an unfinished last minute are ignored.
    if (minutes() < 2)
        return vGrown;
    const QVector<CSample> vFirst = samplesOf(0);
    // With 60 minutes this is index 29, the 30th minute; with two it is the first.
    const QVector<CSample> vMiddle = samplesOf(middleMinute());
    const QVector<CSample> vLast = samplesOf(minutes() - 1);
    // What every sample of the last minute holds beyond the earlier minute's
    // sample at the same point: a leak raises them all, a passing thread or
    // buffer only some.
    const auto least = [&](const QVector<CSample>& _vFrom,
                           const std::function<double(const CSample&)>& _fValue) {
        // File differences of 3, 1, 0, 2, 2 and 4 give 0, no growth; had the 0 been a 1, the
        // result would be 1.
        double dLeast = _fValue(vLast[0]) - _fValue(_vFrom[0]);
        for (int i = 1; i < SamplesPerMinute; ++i)
            dLeast = std::min(dLeast, _fValue(vLast[i]) - _fValue(_vFrom[i]));
        return dLeast;
    };
    double dPeak = 0;
    for (const CSample& cSample : vMiddle)
        dPeak = std::max(dPeak, cSample.m_cFigures.m_dResidentMiB);
    const double dMemory = least(vMiddle, [](const CSample& _c) { return _c.m_cFigures.m_dResidentMiB; });
    // A peak of 60 MiB allows 4 MiB, as 5 % would be only 3; a peak of 200 MiB allows 10. The two
    // meet at 80 MiB.
    const double dAllowed = std::max(AllowedMiB, AllowedShare * dPeak);
    if (dMemory > dAllowed)
        vGrown << QStringLiteral("resident memory grew by %1 MiB from minute %2 (%3 allowed)")
                      .arg(dMemory, 0, 'f', 1)
                      .arg(middleMinute() + 1)
                      .arg(dAllowed, 0, 'f', 1);
    const double dFiles = least(vFirst, [](const CSample& _c) { return double(_c.m_cFigures.m_iFiles); });
    // No tolerance here: a single file more at all six points is reported.
    if (dFiles > 0)
        vGrown << QStringLiteral("open files grew by %1").arg(dFiles);
    const double dThreads = least(vFirst, [](const CSample& _c) { return double(_c.m_cFigures.m_iThreads); });
    if (dThreads > 0)
        vGrown << QStringLiteral("threads grew by %1").arg(dThreads);
    QVector<double> vFirstFps, vLastFps;
    for (int i = 0; i < SamplesPerMinute; ++i) {
        if (vFirst[i].m_dFps >= 0)
            vFirstFps.append(vFirst[i].m_dFps);
        if (vLast[i].m_dFps >= 0)
            vLastFps.append(vLast[i].m_dFps);
    }
    const double dFirstFps = median(vFirstFps);
    const double dLastFps = median(vLastFps);
    // From a first median of 60, anything below 54 fails. A last minute without any rate has the
    // median -1 and fails against a first minute that had one.
    if (dLastFps < KeptFrameRate * dFirstFps)
        vGrown << QStringLiteral("the frame rate fell from %1 to %2 a second")
                      .arg(dFirstFps, 0, 'f', 1)
                      .arg(dLastFps, 0, 'f', 1);
    return vGrown;
}
