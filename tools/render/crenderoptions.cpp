// SPDX-License-Identifier: GPL-3.0-or-later
#include "crenderoptions.h"

#include "csettingsfile.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <climits>

namespace {

// Plain decimal integers only: no spaces, no "+", no hex, no exponent.
bool toInteger(const QString& _sText, const qint64& _iMin, const qint64& _iMax, qint64& _iValue)
{
    static const QRegularExpression cInteger(QStringLiteral("^-?[0-9]{1,19}$"));
    if (!cInteger.match(_sText).hasMatch())
        return false;
    bool bOk = false;
    const qint64 iValue = _sText.toLongLong(&bOk);
    if (!bOk || iValue < _iMin || iValue > _iMax)
        return false;
    _iValue = iValue;
    return true;
}

} // namespace

CRenderOptions::CRenderOptions()
    : m_cSize(1920, 1080), m_iMode(CSettingsFile::DefaultMode), m_iScale(CSettingsFile::DefaultScale),
      m_iParticles(CSettingsFile::DefaultParticle), m_iSeed(1), m_iFrames(100),
      m_iThreads(QThread::idealThreadCount()), m_bHelp(false)
{}

bool CRenderOptions::fail(const QString& _sError)
{
    m_sError = _sError;
    return false;
}

bool CRenderOptions::parse(const QStringList& _vArguments)
{
    const QString sSize = QStringLiteral("size"), sMode = QStringLiteral("mode"),
                  sScale = QStringLiteral("scale"), sParticles = QStringLiteral("particles"),
                  sSeed = QStringLiteral("seed"), sFrames = QStringLiteral("frames"),
                  sOut = QStringLiteral("out"), sState = QStringLiteral("state"),
                  sThreads = QStringLiteral("threads"), sHelp = QStringLiteral("help");
    QCommandLineParser cParser;
    for (const QString& sName : {sSize, sMode, sScale, sParticles, sSeed, sFrames, sOut, sState, sThreads})
        cParser.addOption(QCommandLineOption(sName, QString(), QStringLiteral("value")));
    cParser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), sHelp}));

    if (!cParser.parse(_vArguments))
        return fail(cParser.errorText());
    if (!cParser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'").arg(cParser.positionalArguments().first()));
    for (const QString& sName : cParser.optionNames()) {
        if (cParser.optionNames().count(sName) > 1)
            return fail(QStringLiteral("option '%1' given more than once").arg(sName));
    }
    if (cParser.isSet(sHelp)) {
        m_bHelp = true;
        return true;
    }

    qint64 iValue = 0;
    if (cParser.isSet(sSize)) {
        static const QRegularExpression cSize(QStringLiteral("^([0-9]{1,9})x([0-9]{1,9})$"));
        const QString sText = cParser.value(sSize);
        const QRegularExpressionMatch cMatch = cSize.match(sText);
        qint64 iWidth = 0, iHeight = 0;
        if (!cMatch.hasMatch() || !toInteger(cMatch.captured(1), 1, MaxSide, iWidth) ||
            !toInteger(cMatch.captured(2), 1, MaxSide, iHeight))
            return fail(QStringLiteral("bad --size '%1': expected WIDTHxHEIGHT, each from 1 to %2")
                            .arg(sText)
                            .arg(MaxSide));
        m_cSize = QSize(static_cast<int>(iWidth), static_cast<int>(iHeight));
    }
    if (cParser.isSet(sMode)) {
        if (!toInteger(cParser.value(sMode), INT_MIN, INT_MAX, iValue))
            return fail(QStringLiteral("bad --mode '%1': expected an integer").arg(cParser.value(sMode)));
        m_iMode = static_cast<int>(iValue);
    }
    if (cParser.isSet(sScale)) {
        if (!toInteger(cParser.value(sScale), INT_MIN, INT_MAX, iValue))
            return fail(QStringLiteral("bad --scale '%1': expected an integer").arg(cParser.value(sScale)));
        m_iScale = static_cast<int>(iValue);
    }
    if (cParser.isSet(sParticles)) {
        if (!toInteger(cParser.value(sParticles), 0, CSettingsFile::MaxParticles, iValue))
            return fail(QStringLiteral("bad --particles '%1': expected 0 to %2")
                            .arg(cParser.value(sParticles))
                            .arg(CSettingsFile::MaxParticles));
        m_iParticles = static_cast<int>(iValue);
    }
    if (cParser.isSet(sSeed)) {
        if (!toInteger(cParser.value(sSeed), 0, 4294967295LL, iValue))
            return fail(
                QStringLiteral("bad --seed '%1': expected 0 to 4294967295").arg(cParser.value(sSeed)));
        m_iSeed = static_cast<unsigned>(iValue);
    }
    if (cParser.isSet(sFrames)) {
        if (!toInteger(cParser.value(sFrames), 1, INT_MAX, iValue))
            return fail(QStringLiteral("bad --frames '%1': expected 1 or more").arg(cParser.value(sFrames)));
        m_iFrames = static_cast<int>(iValue);
    }
    if (cParser.isSet(sThreads)) {
        if (!toInteger(cParser.value(sThreads), 1, MaxThreads, iValue))
            return fail(QStringLiteral("bad --threads '%1': expected 1 to %2")
                            .arg(cParser.value(sThreads))
                            .arg(MaxThreads));
        m_iThreads = static_cast<int>(iValue);
    }
    m_sOutPath = cParser.value(sOut);
    if (m_sOutPath.isEmpty())
        return fail(QStringLiteral("missing --out FILE.png"));
    if (cParser.isSet(sState)) {
        m_sStatePath = cParser.value(sState);
        if (m_sStatePath.isEmpty())
            return fail(QStringLiteral("empty --state file name"));
        // Links and other names of one file are caught by CRender, which
        // looks at the files themselves.
        if (QFileInfo(m_sStatePath).absoluteFilePath() == QFileInfo(m_sOutPath).absoluteFilePath())
            return fail(QStringLiteral("--out and --state name the same file"));
    }
    return true;
}

QString CRenderOptions::helpText()
{
    return QStringLiteral(
               "Usage: quelmar-render [options] --out FILE.png\n"
               "Renders one still of the particle animation without a display and never\n"
               "reads or writes a settings file.\n"
               "\n"
               "  --size WxH        image size in pixels, each side 1 to %1 (default: 1920x1080)\n"
               "  --mode M          0 Dragon, 1 Fountain, 2 Ring, 3 Rotor; any other integer\n"
               "                    animates Fountain (default: %5)\n"
               "  --scale S         colour scale 0 to 11; any other integer is Rainbow (default: %6)\n"
               "  --particles N     0 to %2 particles (default: %7)\n"
               "  --seed SEED       random seed, 0 to 4294967295 (default: 1)\n"
               "  --frames F        frame steps before the image is taken, 1 or more (default: 100)\n"
               "  --out FILE.png    the image, written as PNG (required); a link is written\n"
               "                    through, a device or FIFO written into\n"
               "  --state FILE.csv  also write every particle's x,y,vx,vy after the last step\n"
               "  --threads T       workers per pass, 1 to %3 (default: the logical processors,\n"
               "                    %4 here)\n"
               "  -h, --help        show this text\n"
               "\n"
               "Exit status: 0 done, 2 bad arguments or a file that could not be written.\n")
        .arg(MaxSide)
        .arg(CSettingsFile::MaxParticles)
        .arg(MaxThreads)
        .arg(QThread::idealThreadCount())
        .arg(CSettingsFile::DefaultMode)
        .arg(CSettingsFile::DefaultScale)
        .arg(CSettingsFile::DefaultParticle);
}
