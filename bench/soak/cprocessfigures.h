// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What a running process holds, read from its /proc entry: resident memory,
// open files and threads.
struct CProcessFigures
{
    double m_dResidentMiB = -1;
    int m_iFiles = -1;
    int m_iThreads = -1;

    // Negative figures when the process is gone.
    static CProcessFigures of(const qint64& _iPid);
    bool isValid() const { return m_dResidentMiB >= 0 && m_iFiles >= 0 && m_iThreads >= 0; }
};
