/*
 * Runs an X server for a test, and the programs the test uses on it. launch() starts the server
 * and reads the display number it picked; environment() passes that on as DISPLAY to whatever
 * run() and start() launch, so the server has to be up first. run() waits for its program, and
 * xdotool() and grab() build on it, while start() leaves the program running for the destructor to
 * end. CProgramCopy copies an executable into a folder of its own.
 */
#include "xserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

CXServer::CXServer() = default;

CXServer::~CXServer()
{
    // Children end before the server, so none of them sees its display vanish. Pointers handed out
    // by start() are invalid after this.
    for (QProcess* pChild : m_vChildren) {
        if (pChild->state() != QProcess::NotRunning) {
            pChild->kill();
            pChild->waitForFinished(5000);
        }
        delete pChild;
    }
    if (m_cServer.state() != QProcess::NotRunning) {
        // Asked politely first, as an X server removes its lock file and socket on SIGTERM but
        // cannot on SIGKILL.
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
    m_cServer.setArguments(QStringList(_vArguments) << QStringLiteral("-displayfd")
                                                    << QStringLiteral("1"));
    // Descriptor 1 is standard output, so it must carry the number alone; the server's messages go
    // to the log file.
    m_cServer.setProcessChannelMode(QProcess::SeparateChannels);
    m_cServer.setStandardErrorFile(m_cDir.filePath(QStringLiteral("server.log")));
    m_cServer.start();
    if (!m_cServer.waitForStarted(10000))
        return false;
    QByteArray cNumber;
    QDeadlineTimer cDeadline(20000);
    // The number can arrive in pieces: "9" and then "9\n" must give ":99", not ":9", so only the
    // newline ends it. A server that exits ends the loop early.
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
    // Width, height and colour depth, such as "640x480x24". With -noreset the server keeps its
    // state when its last client leaves, as happens between two run() calls.
    const QString sScreen = QStringLiteral("%1x%2x24").arg(_cSize.width()).arg(_cSize.height());
    return launch(QStringLiteral("Xvfb"), {QStringLiteral("-screen"), QStringLiteral("0"), sScreen,
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                           QStringLiteral("-noreset")});
}

QProcessEnvironment CXServer::environment() const
{
    QProcessEnvironment cEnv = QProcessEnvironment::systemEnvironment();
    cEnv.insert(QStringLiteral("DISPLAY"), m_sDisplay);
    // Makes Qt programs use this X server even when the test itself runs in a Wayland session.
    cEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    cEnv.remove(QStringLiteral("XAUTHORITY"));
    return cEnv;
}

int CXServer::run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput,
                  int _iTimeoutMs) const
{
    QProcess cProcess;
    cProcess.setProcessEnvironment(environment());
    cProcess.start(_sProgram, _vArguments);
    // Returns -1 for a program that did not start as well as for one that ran out of time.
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
    // "png:-" makes import write the picture to standard output, so no file is needed.
    if (run(QStringLiteral("import"), {QStringLiteral("-silent"), QStringLiteral("-window"), _sWindow,
                                       QStringLiteral("png:-")},
            &cPng) != 0)
        return QImage();
    return QImage::fromData(cPng, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Returns without waiting for the program to be up. The server object owns the process.
QProcess* CXServer::start(const QString& _sProgram, const QStringList& _vArguments,
                          const QString& _sWorkingDir)
{
    QProcess* pProcess = new QProcess;
    pProcess->setProcessEnvironment(environment());
    if (!_sWorkingDir.isEmpty())
        pProcess->setWorkingDirectory(_sWorkingDir);
    pProcess->start(_sProgram, _vArguments);
    m_vChildren.append(pProcess);
    return pProcess;
}

CProgramCopy::CProgramCopy()
{
    const QString sTarget = m_cDir.filePath(QStringLiteral("quelmar"));
    // On failure m_sPath stays empty.
    if (m_cDir.isValid() && QFile::copy(QStringLiteral(QUELMAR_EXECUTABLE), sTarget))
        m_sPath = sTarget;
}
