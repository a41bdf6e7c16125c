// SPDX-License-Identifier: GPL-3.0-or-later
#include "crenderoptions.h"

#include "ccommandgrammar.h"
#include "cdesk.h"
#include "coptiontable.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <climits>

// Turns the renderer's command line into checked values for size, mode, scale, particles, seed,
// frames, threads and output paths. The constructor sets the defaults; parse() then takes the
// shared grammar's result and applies this tool's own checks. A failed check goes through fail(),
// so false comes with a reason in error(), while members set before it keep their new values. A
// request for help or version ends parsing early, with no output path set.
CRenderOptions::CRenderOptions()
    : m_cSize(1920, 1080), m_iMode(COptionTable::Defaults.m_iMode), m_iScale(COptionTable::Defaults.m_iScale),
      m_iParticles(COptionTable::Defaults.m_iParticle), m_iSeed(1), m_iFrames(100),
      m_iThreads(QThread::idealThreadCount()), m_bHelp(false), m_bVersion(false)
{}

// parse() uses this table twice: the names extend the grammar, then the ranges and member pointers
// read the values. A new row needs no parsing code of its own, but the array length in the type
// must grow and helpText() needs its line.
const std::array<CRenderOptions::CNumber, 3>& CRenderOptions::numbers()
{
    // The high ends keep the getters' casts lossless: 4294967295 is the largest 32-bit unsigned
    // value for seed(), INT_MAX the largest int for frames().
    static const std::array<CNumber, 3> vRows{{{"seed", 0, 4294967295LL, &CRenderOptions::m_iSeed},
                                               {"frames", 1, INT_MAX, &CRenderOptions::m_iFrames},
                                               {"threads", 1, MaxThreads, &CRenderOptions::m_iThreads}}};
    return vRows;
}

// Returns false in every case, so a check can store its reason and leave parse() in one statement.
bool CRenderOptions::fail(const QString& _sError)
{
    m_sError = _sError;
    return false;
}

bool CRenderOptions::parse(const QStringList& _vArguments)
{
    const QString sSize = QStringLiteral("size"), sDesk = QStringLiteral("desk"),
                  sOut = QStringLiteral("out"), sState = QStringLiteral("state");
    QList<CCommandGrammar::COwnOption> vOwn{{sSize, true}, {sDesk, true}, {sOut, true}, {sState, true}};
    for (const CNumber& cRow : numbers())
        vOwn.append({QLatin1String(cRow.m_pOption), true});
    CCommandGrammar cGrammar(vOwn);
    if (!cGrammar.parse(_vArguments, false))
        return fail(cGrammar.error());
    m_bHelp = cGrammar.help();
    m_bVersion = cGrammar.version();
    // Leaves before the checks below, so that --help does not also demand --out.
    if (m_bHelp || m_bVersion)
        return true;
    // The braces pass particles, mode and scale by position; their order has to match the fields
    // of CValues.
    const COptionTable::CValues cValues = cGrammar.over({m_iParticles, m_iMode, m_iScale});
    m_iParticles = cValues.m_iParticle;
    m_iMode = cValues.m_iMode;
    m_iScale = cValues.m_iScale;

    if (cGrammar.isSet(sSize)) {
        // The pattern checks the form, toNumber() the range: 0x600 matches here but fails the low
        // end of 1, while 1920X1080 fails here for its capital X.
        static const QRegularExpression cSize(QStringLiteral("^([0-9]{1,9})x([0-9]{1,9})$"));
        const QString sText = cGrammar.value(sSize);
        const QRegularExpressionMatch cMatch = cSize.match(sText);
        qint64 iWidth = 0, iHeight = 0;
        if (!cMatch.hasMatch() || !COptionTable::toNumber(cMatch.captured(1), 1, MaxSide, iWidth) ||
            !COptionTable::toNumber(cMatch.captured(2), 1, MaxSide, iHeight))
            return fail(QStringLiteral("--size %1: not WIDTHxHEIGHT, each from 1 to %2")
                            .arg(CCommandGrammar::shown(sText))
                            .arg(MaxSide));
        m_cSize = QSize(static_cast<int>(iWidth), static_cast<int>(iHeight));
    }
    if (cGrammar.isSet(sDesk)) {
        if (cGrammar.isSet(sSize))
            return fail(QStringLiteral("--desk and --size: give one of them"));
        // The whole rectangle around the monitors, as one animation over
        // them all draws it: each monitor's part lies at its offset from
        // the rectangle's corner.
        QVector<CDesk::CMonitor> vMonitors;
        QString sWhy;
        if (!CDesk::parse(cGrammar.value(sDesk), vMonitors, sWhy))
            return fail(QStringLiteral("--desk %1").arg(sWhy));
        const QSize cBounds = CDesk::bounds(vMonitors).size();
        // The span counts gaps between monitors too: two of width 1920 at X 0 and X 999000 span
        // 1000920, over the limit although each is small.
        if (cBounds.width() > MaxSide || cBounds.height() > MaxSide)
            return fail(QStringLiteral("--desk %1: the monitors span %2x%3, more than %4 a side")
                            .arg(CCommandGrammar::shown(cGrammar.value(sDesk)))
                            .arg(cBounds.width())
                            .arg(cBounds.height())
                            .arg(MaxSide));
        m_cSize = cBounds;
    }
    // An option not given keeps the constructor's value.
    for (const CNumber& cRow : numbers()) {
        const QString sName = QLatin1String(cRow.m_pOption);
        if (!cGrammar.isSet(sName))
            continue;
        // The member pointer makes the row choose the target in this object; a seed of 4294967296
        // is one past its row's high end and is refused.
        if (!COptionTable::toNumber(cGrammar.value(sName), cRow.m_iLow, cRow.m_iHigh, this->*cRow.m_pValue))
            return fail(QStringLiteral("--%1 %2: not a whole number from %3 to %4")
                            .arg(sName, CCommandGrammar::shown(cGrammar.value(sName)))
                            .arg(cRow.m_iLow)
                            .arg(cRow.m_iHigh));
    }
    // No isSet() test here: an empty name is refused just like a missing one.
    m_sOutPath = cGrammar.value(sOut);
    if (m_sOutPath.isEmpty())
        return fail(QStringLiteral("missing --out FILE.png"));
    // The state file is optional. Without the option the path stays empty, which CRender takes as
    // no state output.
    if (cGrammar.isSet(sState)) {
        m_sStatePath = cGrammar.value(sState);
        if (m_sStatePath.isEmpty())
            return fail(QStringLiteral("empty --state file name"));
        // Links and other names of one file are caught by CRender, which
        // looks at the files themselves.
        if (QFileInfo(m_sStatePath).absoluteFilePath() == QFileInfo(m_sOutPath).absoluteFilePath())
            return fail(QStringLiteral("--out and --state name the same file"));
    }
    return true;
}

// The numbers are filled in before the grammar's text is appended, so arg() cannot touch a percent
// sign there. The defaults 1920x1080, 1 and 100 are typed out and have to follow the constructor.
QString CRenderOptions::helpText()
{
    return QStringLiteral(
               "Usage: quelmar-render [options] --out FILE.png\n"
               "Renders one still of the particle animation without a display and never\n"
               "reads or writes a settings file.\n"
               "\n"
               "  --size WxH        image size in pixels, each side 1 to %1 (default: 1920x1080)\n"
               "  --desk W1xH1+X1+Y1,W2xH2+X2+Y2,...\n"
               "                    instead of --size: the rectangle around these monitors, as\n"
               "                    the saver's --monitors span draws it (a monitor at X,Y is\n"
               "                    its part at X and Y less the rectangle's left and top)\n"
               "  --seed SEED       random seed, 0 to 4294967295 (default: 1)\n"
               "  --frames F        frame steps before the image is taken, 1 or more (default: 100)\n"
               "  --out FILE.png    the image, written as PNG (required); a link is written\n"
               "                    through, a device or FIFO written into\n"
               "  --state FILE.csv  also write every particle's x,y,vx,vy after the last step\n"
               "  --threads T       workers per pass, 1 to %2 (default: the logical processors,\n"
               "                    %3 here)\n")
               .arg(MaxSide)
               .arg(MaxThreads)
               .arg(QThread::idealThreadCount()) +
           CCommandGrammar::helpText(true) +
           QStringLiteral("Each option may also be written with one dash (-size).\n"
                          "\n"
                          "Exit status: 0 done, 2 bad arguments or a file that could not be written.\n");
}
