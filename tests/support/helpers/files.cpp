// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

// Reads, writes, lists and classifies what lies on disk. nodeKind() and makeNode() share one set
// of names, so for a FIFO, a folder or a link the kind found at one path can be made again at
// another; makeNode() answers false to other kinds.
QByteArray readFile(const QString& _sPath)
{
    QFile cFile(_sPath);
    return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
}

bool writeFile(const QString& _sPath, const QByteArray& _cBytes)
{
    QFile cFile(_sPath);
    return cFile.open(QIODevice::WriteOnly) && cFile.write(_cBytes) == _cBytes.size();
}

QStringList entries(const QString& _sDir)
{
    // System is needed for FIFOs and for links whose target is missing, which QDir would otherwise
    // leave out.
    QStringList vNames =
        QDir(_sDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    vNames.sort();
    return vNames;
}

QString nodeKind(const QString& _sPath)
{
    struct stat cStat;
    const QByteArray cPath = QFile::encodeName(_sPath);
    // Any failure counts as missing, also a folder on the way that may not be searched.
    if (::lstat(cPath.constData(), &cStat) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(cStat.st_mode)) {
        char aTarget[4096];
        // readlink() writes no terminating zero, so n bounds the text. A failure gives an empty
        // target, and one beyond 4095 bytes is cut.
        const ssize_t n = ::readlink(cPath.constData(), aTarget, sizeof aTarget - 1);
        return QStringLiteral("link to ") + QString::fromLocal8Bit(aTarget, n < 0 ? 0 : int(n));
    }
    if (S_ISREG(cStat.st_mode))
        return QStringLiteral("file");
    if (S_ISFIFO(cStat.st_mode))
        return QStringLiteral("FIFO");
    if (S_ISDIR(cStat.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(cStat.st_mode))
        return QStringLiteral("chardev");
    return QStringLiteral("other");
}

bool makeNode(const QString& _sPath, const QString& _sKind)
{
    const QString sLink = QStringLiteral("link to ");
    if (_sKind == QLatin1String("FIFO"))
        return ::mkfifo(QFile::encodeName(_sPath).constData(), 0644) == 0;
    if (_sKind == QLatin1String("folder"))
        return QDir().mkdir(_sPath);
    return _sKind.startsWith(sLink) && QFile::link(_sKind.mid(sLink.size()), _sPath);
}
