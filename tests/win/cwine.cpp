// SPDX-License-Identifier: GPL-3.0-or-later
#include "cwine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

// Drives Windows programs under Wine on a test's own X server. The constructor puts the Wine
// variables in this process's environment before its first wineserver call, so that this call and
// the children started later work on the same prefix, then stops a leftover wineserver and waits
// for its end. Programs are started through the CXServer; CWinHost keeps one of them open and
// exchanges lines with it over its standard input and output. CWineTest brings the X server up
// before Wine and lets go of Wine first.
CWine::CWine(CXServer& _cServer) : m_cServer(_cServer)
{
    qputenv("WINEPREFIX", QUELMAR_WINEPREFIX);
    qputenv("WINEDEBUG", "-all");
    // No Mono or Gecko installer dialogs.
    qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
    // A wineserver left by a test that crashed would still serve the X
    // server of that test.
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-w")});
}

CWine::~CWine()
{
    // The prefix's wineserver only, and every Windows process with it.
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    // Waits until that server is gone, so that the next test cannot meet it half ended.
    QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-w")});
}

QString CWine::program(const QString& _sName)
{
    return QStringLiteral(QUELMAR_WINDOWS_DIR "/") + _sName;
}

QString CWine::driveC()
{
    return QStringLiteral(QUELMAR_WINEPREFIX "/drive_c");
}

QString CWine::windowsPath(const QString& _sPath)
{
    // The folders stay as they are: /tmp/a/b.scr becomes Z:\tmp\a\b.scr. A relative path is first
    // resolved against the current folder.
    return QStringLiteral("Z:") + QDir(_sPath).absolutePath().replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QProcess* CWine::start(const QString& _sProgram, const QStringList& _vArguments)
{
    return m_cServer.start(QStringLiteral("wine"), QStringList(_sProgram) << _vArguments);
}

int CWine::run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput,
               const int& _iTimeoutMs)
{
    return m_cServer.run(QStringLiteral("wine"), QStringList(_sProgram) << _vArguments, _pOutput,
                         _iTimeoutMs);
}

CScreenSaverCopy::CScreenSaverCopy()
    : CProgramCopy(CWine::program(QStringLiteral("Quelmar.scr")), QStringLiteral("Quelmar.scr"))
{}

CWinHost::CWinHost(CWine& _cWine) : m_pProcess(_cWine.start(CWine::program("quelmar-winhost.exe"), {}))
{
    m_pProcess->waitForStarted(10000);
}

CWinHost::~CWinHost()
{
    // End of input: the host terminates a saver still running and ends.
    m_pProcess->closeWriteChannel();
    m_pProcess->waitForFinished(10000);
}

void CWinHost::kill()
{
    m_pProcess->kill();
    m_pProcess->waitForFinished(10000);
}

QString CWinHost::command(const QString& _sLine, const int& _iTimeoutMs)
{
    const QByteArray cName = _sLine.section(' ', 0, 0).toLatin1();
    m_pProcess->write(_sLine.toLocal8Bit() + '\n');
    QDeadlineTimer cDeadline(_iTimeoutMs);
    for (;;) {
        int iEnd = -1;
        // Takes whole lines only: an unfinished one stays in the buffer for the next read, and
        // lines after the answer stay for the next command.
        while ((iEnd = m_cBuffer.indexOf('\n')) >= 0) {
            const QByteArray cLine = m_cBuffer.left(iEnd).trimmed();
            m_cBuffer.remove(0, iEnd + 1);
            // Wine may say things of its own on the same output.
            if (cLine == cName || cLine.startsWith(cName + ' '))
                return QString::fromLocal8Bit(cLine.mid(cName.size() + 1));
        }
        // Checked after the buffer, so that an answer that came with the last read still counts.
        if (cDeadline.hasExpired() || m_pProcess->state() != QProcess::Running)
            return QString();
        m_pProcess->waitForReadyRead(100);
        m_cBuffer += m_pProcess->readAllStandardOutput();
    }
}

void CWineTest::initTestCase()
{
    QVERIFY2(m_cServer.startXvfb(m_cScreen), qPrintable(m_cServer.log()));
    m_pWine = std::make_unique<CWine>(m_cServer);
}

void CWineTest::cleanupTestCase()
{
    m_pWine.reset();
}

// A display that cannot be opened gives false too, the same as a hidden pointer.
bool cursorIsDrawn(const QString& _sDisplay)
{
    Display* pDisplay = XOpenDisplay(qPrintable(_sDisplay));
    if (!pDisplay)
        return false;
    bool bDrawn = false;
    if (XFixesCursorImage* pImage = XFixesGetCursorImage(pDisplay)) {
        // ARGB in the low 32 bits of each long.
        for (int i = 0; i < pImage->width * pImage->height && !bDrawn; ++i)
            bDrawn = (pImage->pixels[i] & 0xFF000000ul) != 0;
        XFree(pImage);
    }
    XCloseDisplay(pDisplay);
    return bDrawn;
}

// Looks for the folder's own name, not the whole path, since the command line holds the Windows
// form with backslashes. The first match in /proc is returned; a process whose cmdline cannot be
// opened is passed over.
qint64 wineProcessIn(const QString& _sDir)
{
    const QByteArray cName = QFileInfo(_sDir).fileName().toLocal8Bit();
    for (const QString& sPid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cFile(QStringLiteral("/proc/") + sPid + QStringLiteral("/cmdline"));
        if (cFile.open(QIODevice::ReadOnly) && cFile.readAll().contains(cName))
            return sPid.toLongLong();
    }
    return 0;
}
