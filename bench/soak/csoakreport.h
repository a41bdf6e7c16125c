// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cprocessfigures.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The soak's samples of the saver, one every 10 s, and the verdict on them:
// two minutes side by side, sample by sample at the same point of the
// minute's schedule, so that a window that comes and goes every minute is in
// both or in neither. Files, threads and the frame rate: the first minute
// against the last. Resident memory: the middle minute against the last,
// because the C library's allocator settles in the first minutes (glibc
// raises its threshold for mapping large blocks when the first such block is
// freed, so the next populations of a monitor that comes and goes stay in
// its heap): what grows in the second half is what keeps growing.
class CSoakReport
{
public:
    // Samples a minute; the soak takes one every 60 / SamplesPerMinute s.
    static constexpr int SamplesPerMinute = 6;
    // Growth allowed in resident memory: the larger of these.
    static constexpr double AllowedMiB = 4.0;
    static constexpr double AllowedShare = 0.05;
    // The last minute's frame rate at least this share of the first's.
    static constexpr double KeptFrameRate = 0.9;

    struct CSample
    {
        int m_iSecond = 0;
        CProcessFigures m_cFigures;
        int m_iWindows = 0;
        // Frames a second in each window that was there all the interval;
        // negative when there was none.
        double m_dFps = -1;
    };

    void add(const CSample& _cSample) { m_vSamples.append(_cSample); }
    // One line for a sample, as the soak prints it.
    static QString line(const CSample& _cSample);
    // A minute's figures: lowest to highest, and the median frame rate.
    QString minute(const int& _iMinute) const;
    int minutes() const { return m_vSamples.size() / SamplesPerMinute; }
    // The minute resident memory is measured from (0 is the first).
    int middleMinute() const { return (minutes() - 1) / 2; }
    // What grew beyond the tolerance; empty when nothing did (or there are
    // fewer than two whole minutes).
    QStringList growth() const;

private:
    QVector<CSample> samplesOf(const int& _iMinute) const;

    QVector<CSample> m_vSamples;
};
