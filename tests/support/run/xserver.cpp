// SPDX-License-Identifier: GPL-3.0-or-later
#include "xserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <algorithm>

namespace {

QString modeName(const QSize& _cSize)
{
    return QStringLiteral("%1x%2").arg(_cSize.width()).arg(_cSize.height());
}

// A mode line for the size, 60 Hz where the dummy driver's pixel clock
// (300 MHz at most) allows, else as fast as it allows (30 Hz at 3840x2160),
// within the monitor's (wide) sync ranges. A mode it refuses would leave
// another size.
QString modeLine(const QSize& _cSize)
{
    const int w = _cSize.width();
    const int h = _cSize.height();
    const int iHTotal = w + 160;
    const int iVTotal = h + 45;
    const double dFrames = static_cast<double>(iHTotal) * iVTotal;
    const int iRefresh = std::min(60, static_cast<int>(290e6 / dFrames));
    return QStringLiteral("Modeline \"%1\" %2 %3 %4 %5 %6 %7 %8 %9 %10")
        .arg(modeName(_cSize))
        .arg(dFrames * iRefresh / 1e6, 0, 'f', 3)
        .arg(w)
        .arg(w + 16)
        .arg(w + 112)
        .arg(iHTotal)
        .arg(h)
        .arg(h + 10)
        .arg(h + 12)
        .arg(iVTotal);
}

// What both Xorg layouts share: no input hot-plugging (xdotool drives the
// server through XTEST), no GL, and the one monitor, with a mode of _cSize.
QString configHead(const QSize& _cSize, const bool& _bXinerama)
{
    return QStringLiteral("Section \"ServerFlags\"\n"
                          "    Option \"AutoAddDevices\" \"false\"\n"
                          "    Option \"AutoEnableDevices\" \"false\"\n"
                          "    Option \"DontVTSwitch\" \"true\"\n"
                          "%1"
                          "EndSection\n"
                          // Qt paints widgets without GL; loading it costs a quarter second.
                          "Section \"Module\"\n"
                          "    Disable \"glx\"\n"
                          "EndSection\n"
                          "Section \"Monitor\"\n"
                          "    Identifier \"m\"\n"
                          "    HorizSync 5.0-1000.0\n"
                          "    VertRefresh 5.0-200.0\n"
                          "    %2\n"
                          "EndSection\n")
        .arg(_bXinerama ? QStringLiteral("    Option \"Xinerama\" \"true\"\n") : QString(), modeLine(_cSize));
}

// A dummy device "d<_sId>" and its screen "s<_sId>", showing _cSize in a
// frame buffer of _cVirtual.
QString dummyScreen(const QString& _sId, const QSize& _cSize, const QSize& _cVirtual)
{
    // The frame buffer in KiB, with room to spare.
    const int iVideoRam = _cVirtual.width() * _cVirtual.height() * 4 / 1024 + 1024;
    return QStringLiteral("Section \"Device\"\n"
                          "    Identifier \"d%1\"\n"
                          "    Driver \"dummy\"\n"
                          "    VideoRam %2\n"
                          "EndSection\n"
                          "Section \"Screen\"\n"
                          "    Identifier \"s%1\"\n"
                          "    Device \"d%1\"\n"
                          "    Monitor \"m\"\n"
                          "    DefaultDepth 24\n"
                          "    SubSection \"Display\"\n"
                          "        Depth 24\n"
                          "        Modes \"%3\"\n"
                          "        Virtual %4 %5\n"
                          "    EndSubSection\n"
                          "EndSection\n")
        .arg(_sId)
        .arg(iVideoRam)
        .arg(modeName(_cSize))
        .arg(_cVirtual.width())
        .arg(_cVirtual.height());
}

} // namespace

CXServer::CXServer() = default;

CXServer::~CXServer()
{
    for (QProcess* pChild : m_vChildren) {
        if (pChild->state() != QProcess::NotRunning) {
            pChild->kill();
            pChild->waitForFinished(5000);
        }
        delete pChild;
    }
    if (m_cServer.state() != QProcess::NotRunning) {
        m_cServer.terminate();
        if (!m_cServer.waitForFinished(5000)) {
            m_cServer.kill();
            m_cServer.waitForFinished(5000);
        }
    }
}

bool CXServer::launch(const QString& _sProgram, const QStringList& _vArguments)
{
    // -displayfd: the server picks a free display and writes its number to
    // our pipe once it accepts connections.
    m_cServer.setProgram(_sProgram);
    m_cServer.setArguments(QStringList(_vArguments) << QStringLiteral("-displayfd") << QStringLiteral("1"));
    m_cServer.setProcessChannelMode(QProcess::SeparateChannels);
    m_cServer.setStandardErrorFile(m_cDir.filePath(QStringLiteral("server.log")));
    m_cServer.start();
    if (!m_cServer.waitForStarted(10000))
        return false;
    QByteArray cNumber;
    QDeadlineTimer cDeadline(20000);
    while (!cNumber.contains('\n') && !cDeadline.hasExpired() && m_cServer.state() == QProcess::Running) {
        m_cServer.waitForReadyRead(200);
        cNumber += m_cServer.readAllStandardOutput();
    }
    if (!cNumber.contains('\n'))
        return false;
    m_sDisplay = QLatin1Char(':') + QString::fromLatin1(cNumber.trimmed());
    return true;
}

bool CXServer::startXvfb(const QSize& _cSize)
{
    const QString sScreen = QStringLiteral("%1x%2x24").arg(_cSize.width()).arg(_cSize.height());
    return launch(QStringLiteral("Xvfb"),
                  {QStringLiteral("-screen"), QStringLiteral("0"), sScreen, QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
}

bool CXServer::startXorgDummy(const int& _iMonitors, const QSize& _cSize)
{
    QString sConfig = configHead(_cSize, true);
    QString sLayout = QStringLiteral("Section \"ServerLayout\"\n    Identifier \"l\"\n");
    for (int i = 0; i < _iMonitors; ++i) {
        sConfig += dummyScreen(QString::number(i), _cSize, _cSize);
        sLayout += i == 0 ? QStringLiteral("    Screen 0 \"s0\"\n")
                          : QStringLiteral("    Screen %1 \"s%1\" RightOf \"s%2\"\n").arg(i).arg(i - 1);
    }
    return launchXorg(sConfig + sLayout + QStringLiteral("EndSection\n"));
}

bool CXServer::launchXorg(const QString& _sConfig)
{
    const QString sConfigPath = m_cDir.filePath(QStringLiteral("xorg.conf"));
    QFile cFile(sConfigPath);
    if (!cFile.open(QIODevice::WriteOnly) || cFile.write(_sConfig.toLatin1()) < 0)
        return false;
    cFile.close();
    // An empty folder of snippets keeps the machine's own xorg.conf.d out.
    const QString sSnippets = m_cDir.filePath(QStringLiteral("xorg.conf.d"));
    QDir().mkpath(sSnippets);
    return launch(QStringLiteral("Xorg"),
                  {QStringLiteral("-config"), sConfigPath, QStringLiteral("-configdir"), sSnippets,
                   QStringLiteral("-logfile"), m_cDir.filePath(QStringLiteral("xorg.log")),
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
}

bool CXServer::startXorgRandr(const QSize& _cSize, const QSize& _cVirtual)
{
    // The dummy driver (0.4) offers the outputs DUMMY0 to DUMMY15 with one
    // CRTC each; only DUMMY0 is connected at the start. Its mode list holds
    // the usual VESA sizes besides the one asked for.
    const QString sConfig = configHead(_cSize, false) + dummyScreen(QString(), _cSize, _cVirtual) +
                            QStringLiteral("Section \"ServerLayout\"\n"
                                           "    Identifier \"l\"\n"
                                           "    Screen 0 \"s\"\n"
                                           "EndSection\n");
    if (!launchXorg(sConfig))
        return false;
    // The dummy driver has no hot-plug: an output reads connected only when
    // the server has probed it while it had a mode. One switched on before
    // that is announced as disconnected, and Qt 5.15 makes no screen of it.
    // A real monitor is connected (and probed) before anyone switches it on:
    // so are these, once each has been on and off again and probed.
    QStringList vOn, vOff;
    for (int i = 1; i <= 3; ++i) {
        const QString sOutput = QStringLiteral("DUMMY%1").arg(i);
        run(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), sOutput, modeName(_cSize)});
        vOn << QStringLiteral("--output") << sOutput << QStringLiteral("--mode") << modeName(_cSize)
            << QStringLiteral("--pos") << QStringLiteral("%1x0").arg(i * _cSize.width());
        vOff << QStringLiteral("--output") << sOutput << QStringLiteral("--off");
    }
    return xrandr(vOn) && xrandr(vOff) && xrandr({QStringLiteral("--query")});
}

bool CXServer::xrandr(const QStringList& _vArguments) const
{
    return run(QStringLiteral("xrandr"), _vArguments) == 0;
}

bool CXServer::randrMonitor(const int& _iOutput, const QSize& _cSize, const QPoint& _cPosition) const
{
    const QString sOutput = QStringLiteral("DUMMY%1").arg(_iOutput);
    if (_cSize.isEmpty())
        return xrandr({QStringLiteral("--output"), sOutput, QStringLiteral("--off")});
    const QString sMode = modeName(_cSize);
    // A size the server has no mode for gets one (made twice, it is
    // refused, harmlessly).
    QStringList vNewMode{QStringLiteral("--newmode")};
    vNewMode << modeLine(_cSize).remove(QLatin1Char('"')).split(QLatin1Char(' ')).mid(1);
    run(QStringLiteral("xrandr"), vNewMode);
    // An output that is not connected has no modes of its own: give it the
    // server's mode of that size (adding it twice is harmless).
    run(QStringLiteral("xrandr"), {QStringLiteral("--addmode"), sOutput, sMode});
    return xrandr({QStringLiteral("--output"), sOutput, QStringLiteral("--mode"), sMode,
                   QStringLiteral("--pos"), QStringLiteral("%1x%2").arg(_cPosition.x()).arg(_cPosition.y())});
}

QString CXServer::log() const
{
    QString sLog;
    for (const QString& sName : {QStringLiteral("server.log"), QStringLiteral("xorg.log")}) {
        QFile cFile(m_cDir.filePath(sName));
        if (cFile.open(QIODevice::ReadOnly))
            sLog += QString::fromLocal8Bit(cFile.readAll());
    }
    return sLog;
}

QProcessEnvironment CXServer::environment() const
{
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    cEnv.insert(QStringLiteral("DISPLAY"), m_sDisplay);
    cEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    cEnv.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    cEnv.remove(QStringLiteral("XAUTHORITY"));
    return cEnv;
}

int CXServer::run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput,
                  int _iTimeoutMs) const
{
    QProcess cProcess;
    cProcess.setProcessEnvironment(environment());
    cProcess.start(_sProgram, _vArguments);
    if (!cProcess.waitForFinished(_iTimeoutMs)) {
        cProcess.kill();
        cProcess.waitForFinished(2000);
        return -1;
    }
    if (_pOutput)
        *_pOutput = cProcess.readAllStandardOutput();
    return cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
}

int CXServer::xdotool(const QStringList& _vArguments) const
{
    return run(QStringLiteral("xdotool"), _vArguments);
}

QImage CXServer::grab(const QString& _sWindow) const
{
    QByteArray cPng;
    if (run(QStringLiteral("import"),
            {QStringLiteral("-silent"), QStringLiteral("-window"), _sWindow, QStringLiteral("png:-")},
            &cPng) != 0)
        return QImage();
    return QImage::fromData(cPng, "PNG").convertToFormat(QImage::Format_RGB32);
}

QProcess* CXServer::start(const QString& _sProgram, const QStringList& _vArguments,
                          const QString& _sWorkingDir)
{
    QProcess* pProcess = new CChildProcess;
    pProcess->setProcessEnvironment(environment());
    if (!_sWorkingDir.isEmpty())
        pProcess->setWorkingDirectory(_sWorkingDir);
    pProcess->start(_sProgram, _vArguments);
    m_vChildren.append(pProcess);
    return pProcess;
}

QStringList CXServer::visibleWindows(const qint64& _iPid) const
{
    QByteArray cIds;
    if (run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(_iPid)},
            &cIds) != 0)
        return QStringList();
    QList<qulonglong> vIds;
    for (const QByteArray& cId : cIds.split('\n'))
        if (!cId.trimmed().isEmpty())
            vIds.append(cId.trimmed().toULongLong());
    // X hands out a client's window ids in the order it makes them.
    std::sort(vIds.begin(), vIds.end());
    QStringList vWindows;
    for (const qulonglong iId : vIds)
        vWindows.append(QString::number(iId));
    return vWindows;
}

QRect CXServer::geometry(const QString& _sWindow) const
{
    QByteArray cInfo;
    if (run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), _sWindow}, &cInfo) != 0)
        return QRect();
    const QString sInfo = QString::fromLocal8Bit(cInfo);
    auto value = [&](const QString& _sLabel) {
        const QRegularExpressionMatch cMatch =
            QRegularExpression(_sLabel + QStringLiteral(":\\s*(-?\\d+)")).match(sInfo);
        return cMatch.hasMatch() ? cMatch.captured(1).toInt() : -1;
    };
    return QRect(value(QStringLiteral("Absolute upper-left X")),
                 value(QStringLiteral("Absolute upper-left Y")), value(QStringLiteral("Width")),
                 value(QStringLiteral("Height")));
}
