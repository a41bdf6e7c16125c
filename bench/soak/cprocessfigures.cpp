// SPDX-License-Identifier: GPL-3.0-or-later
#include "cprocessfigures.h"

#include <QDir>
#include <QFile>

// Parses the status entry for resident memory and thread count, then counts the entries of the fd
// directory. Whatever cannot be read keeps its -1, which isValid() turns into false.
CProcessFigures CProcessFigures::of(const qint64& _iPid)
{
    CProcessFigures cFigures;
    const QString sEntry = QStringLiteral("/proc/%1").arg(_iPid);
    QFile cStatus(sEntry + QStringLiteral("/status"));
    if (!cStatus.open(QIODevice::ReadOnly))
        return cFigures;
    // "VmRSS:     53120 kB", "Threads:        4"
    for (const QByteArray& cLine : cStatus.readAll().split('\n')) {
        // Collapses the tabs and padding, so the number is word 1: 53120 kB gives 51.875 MiB.
        const QList<QByteArray> vWords = cLine.simplified().split(' ');
        if (vWords.size() < 2)
            continue;
        if (vWords[0] == "VmRSS:")
            cFigures.m_dResidentMiB = vWords[1].toDouble() / 1024.0;
        else if (vWords[0] == "Threads:")
            cFigures.m_iThreads = vWords[1].toInt();
    }
    // The links to sockets and pipes lead nowhere in the file system: System.
    const QDir cFiles(sEntry + QStringLiteral("/fd"));
    // Without the directory the count stays -1 instead of reading as no open files.
    if (cFiles.exists())
        cFigures.m_iFiles = cFiles.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    return cFigures;
}
