// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-options: writes a package file from its template, the line
// "%OPTIONS%" replaced by the option table's rows in the file's form.
#include "coptionfiles.h"

#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QTextStream cErr(stderr);
    const QString sFormat = argc == 4 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (sFormat != QLatin1String("xml") && sFormat != QLatin1String("man")) {
        cErr << "usage: quelmar-options xml|man TEMPLATE OUTPUT\n";
        return 2;
    }
    QFile cIn(QString::fromLocal8Bit(argv[2]));
    if (!cIn.open(QIODevice::ReadOnly)) {
        cErr << "quelmar-options: cannot read " << cIn.fileName() << '\n';
        return 1;
    }
    QByteArray cText = cIn.readAll();
    const QByteArray cMark("%OPTIONS%");
    if (cText.count(cMark) != 1) {
        cErr << "quelmar-options: " << cIn.fileName() << " has no single " << cMark << '\n';
        return 1;
    }
    // The panel is ISO-8859-1, as its first line says; the page is ASCII.
    const QString sOptions = sFormat == QLatin1String("xml") ? COptionFiles::panel() : COptionFiles::manual();
    cText.replace(cMark, sOptions.toLatin1());
    QFile cOut(QString::fromLocal8Bit(argv[3]));
    if (!cOut.open(QIODevice::WriteOnly | QIODevice::Truncate) || cOut.write(cText) != cText.size()) {
        cErr << "quelmar-options: cannot write " << cOut.fileName() << '\n';
        return 1;
    }
    return 0;
}
