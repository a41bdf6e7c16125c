// SPDX-License-Identifier: GPL-3.0-or-later
// Hack mode against a real X server, without a daemon: the program draws into
// a window the test made (as XScreenSaver makes one), named by --window-id or
// XSCREENSAVER_WINDOW, fills it, follows its resizes, reads the settings file
// but writes nothing, and ends on SIGTERM with status 0. Bad command lines
// end with status 2 before anything is drawn.

#include "xserver.h"
#include "xwindows.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtTest>

namespace {

bool isGreen(const QRgb& _iPixel)
{
    return qGreen(_iPixel) >= 40 && qRed(_iPixel) <= 30 && qBlue(_iPixel) <= 30;
}

bool isRed(const QRgb& _iPixel)
{
    return qRed(_iPixel) >= 40 && qGreen(_iPixel) <= 30 && qBlue(_iPixel) <= 30;
}

bool isWhite(const QRgb& _iPixel)
{
    return qRed(_iPixel) >= 200 && qGreen(_iPixel) >= 200 && qBlue(_iPixel) >= 200;
}

int count(const QImage& _cImage, bool (*_pTest)(const QRgb&), const QRect& _cRect = QRect())
{
    const QRect cRect = _cRect.isNull() ? _cImage.rect() : _cRect & _cImage.rect();
    int n = 0;
    for (int y = cRect.top(); y <= cRect.bottom(); ++y)
        for (int x = cRect.left(); x <= cRect.right(); ++x)
            n += _pTest(_cImage.pixel(x, y)) ? 1 : 0;
    return n;
}

QString hex(const quint32& _iWindow)
{
    return QStringLiteral("0x") + QString::number(_iWindow, 16);
}

// One program copy with a settings file of its own (20,000 "Rotor"
// particles in "Red"), an X server, an empty configuration folder, and the
// hack started on them.
class CHackRun
{
public:
    CHackRun()
    {
        m_bValid = m_cCopy.isValid() && m_cConfig.isValid() && m_cRuntime.isValid() &&
                   m_cServer.startXvfb(QSize(640, 480));
        if (!m_bValid)
            return;
        QSettings cSettings(m_cCopy.settingsPath(), QSettings::IniFormat);
        cSettings.setValue(QStringLiteral("Particle"), 20000);
        cSettings.setValue(QStringLiteral("Mode"), 3);
        cSettings.setValue(QStringLiteral("Scale"), 7);
        cSettings.sync();
        m_cSettings = readSettings();
        m_pWindows.reset(new CXWindows(m_cServer.display()));
        m_bValid = m_pWindows->isValid();
    }

    bool isValid() const { return m_bValid; }
    CXServer& server() { return m_cServer; }
    CXWindows& windows() { return *m_pWindows; }

    QProcess* start(const QStringList& _vArguments, const QString& _sXScreenSaverWindow = QString())
    {
        QProcessEnvironment cEnvironment = m_cServer.environment();
        cEnvironment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        cEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_cConfig.path());
        cEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_cRuntime.path());
        cEnvironment.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
        if (!_sXScreenSaverWindow.isNull())
            cEnvironment.insert(QStringLiteral("XSCREENSAVER_WINDOW"), _sXScreenSaverWindow);
        QProcess* pProcess = new CChildProcess;
        m_vProcesses.emplace_back(pProcess);
        pProcess->setProcessEnvironment(cEnvironment);
        pProcess->start(m_cCopy.path(), _vArguments);
        return pProcess;
    }

    // The hack's window once it is a viewable child of _iHost covering it; 0
    // when that does not come about.
    quint32 waitCovering(const quint32& _iHost)
    {
        quint32 iChild = 0;
        (void)QTest::qWaitFor(
            [&] {
                const QVector<quint32> vChildren = m_pWindows->children(_iHost);
                const QRect cHost = m_pWindows->geometry(_iHost);
                for (const quint32 iWindow : vChildren)
                    if (m_pWindows->isViewable(iWindow) &&
                        m_pWindows->geometry(iWindow) == QRect(QPoint(0, 0), cHost.size()))
                        iChild = iWindow;
                return iChild != 0;
            },
            20000);
        return iChild;
    }

    // The window's picture once _pTest holds for at least _iPixels of it.
    QImage waitPicture(const quint32& _iWindow, bool (*_pTest)(const QRgb&), const int& _iPixels = 1000)
    {
        QImage cImage;
        (void)QTest::qWaitFor(
            [&] {
                cImage = m_cServer.grab(QString::number(_iWindow));
                return count(cImage, _pTest) >= _iPixels;
            },
            20000);
        return cImage;
    }

    // What was written: empty when the settings file is as the test left
    // it, no other file is beside the program and the configuration folder
    // is empty.
    QString written() const
    {
        QString sWritten;
        if (readSettings() != m_cSettings)
            sWritten += QStringLiteral("the settings file; ");
        QStringList vBeside = QDir(m_cCopy.dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        vBeside.sort();
        if (vBeside != QStringList({QStringLiteral("Quelmar.ini"), QStringLiteral("quelmar")}))
            sWritten += vBeside.join(QLatin1Char(' ')) + QStringLiteral("; ");
        const QStringList vConfig =
            QDir(m_cConfig.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (!vConfig.isEmpty())
            sWritten += QStringLiteral("configuration folder: ") + vConfig.join(QLatin1Char(' '));
        return sWritten;
    }

private:
    QByteArray readSettings() const
    {
        QFile cFile(m_cCopy.settingsPath());
        return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray();
    }

    CProgramCopy m_cCopy;
    QTemporaryDir m_cConfig;
    QTemporaryDir m_cRuntime; // made 0700, as Qt wants it
    CXServer m_cServer;
    std::unique_ptr<CXWindows> m_pWindows;
    std::vector<std::unique_ptr<QProcess>> m_vProcesses;
    QByteArray m_cSettings;
    bool m_bValid = false;
};

// SIGTERM, as the daemon sends it: the hack ends at once with status 0.
bool endsOnSigterm(QProcess* _pProcess)
{
    _pProcess->terminate();
    return _pProcess->waitForFinished(5000) && _pProcess->exitStatus() == QProcess::NormalExit &&
           _pProcess->exitCode() == 0;
}

} // namespace

class TestHack : public QObject
{
    Q_OBJECT

private slots:
    void drawsIntoWindow_data();
    void drawsIntoWindow();
    void followsResizes();
    void rootWindow();
    void optionsOverrideSettings_data();
    void optionsOverrideSettings();
    void fps_data();
    void fps();
    void badLine_data();
    void badLine();
    void helpAndVersion_data();
    void helpAndVersion();
};

void TestHack::drawsIntoWindow_data()
{
    // "ID" and "HEX" stand for the test window's id in decimal and hexadecimal.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // XSCREENSAVER_WINDOW; null: unset
    QTest::newRow("--window-id decimal") << QStringList{"--window-id", "ID"} << QString();
    QTest::newRow("--window-id hex") << QStringList{"--window-id", "HEX"} << QString();
    QTest::newRow("-window-id hex") << QStringList{"-window-id", "HEX"} << QString();
    QTest::newRow("--root, variable decimal") << QStringList{"--root"} << QStringLiteral("ID");
    QTest::newRow("-root, variable hex") << QStringList{"-root"} << QStringLiteral("HEX");
    // A settings preview adds its window to the daemon's command line.
    QTest::newRow("--root and --window-id")
        << QStringList{"--root", "--window-id", "HEX"} << QStringLiteral("nothing");
}

void TestHack::drawsIntoWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(40, 30, 400, 300));
    const auto fill = [&](QString _sText) {
        return _sText.replace(QLatin1String("HEX"), hex(iHost))
            .replace(QLatin1String("ID"), QString::number(iHost));
    };
    for (QString& sArgument : arguments)
        sArgument = fill(sArgument);
    QProcess* pHack = cRun.start(arguments, environment.isNull() ? QString() : fill(environment));

    const quint32 iChild = cRun.waitCovering(iHost);
    QVERIFY2(iChild != 0, pHack->readAllStandardError().constData());
    QCOMPARE(cRun.windows().pid(iChild), pHack->processId());
    // The settings file's "Red" fills the whole window: no white of the host left.
    const QImage cFirst = cRun.waitPicture(iHost, isRed);
    QVERIFY2(count(cFirst, isRed) >= 1000, "no particles in the window");
    QCOMPARE(count(cFirst, isWhite), 0);
    QVERIFY(QTest::qWaitFor([&] { return cRun.server().grab(QString::number(iHost)) != cFirst; }, 5000));

    QVERIFY(endsOnSigterm(pHack));
    QCOMPARE(cRun.written(), QString());
}

void TestHack::followsResizes()
{
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 300, 200));
    QProcess* pHack = cRun.start({"--window-id", QString::number(iHost), "--scale", "green"});
    QVERIFY(cRun.waitCovering(iHost) != 0);

    // Larger (the host's white would show beside a window that stayed), then
    // smaller (a window that stayed would reach beyond the host).
    for (const QSize& cSize : {QSize(600, 440), QSize(250, 150)}) {
        cRun.windows().resize(iHost, cSize);
        QVERIFY2(cRun.waitCovering(iHost) != 0,
                 qPrintable(QStringLiteral("not %1x%2").arg(cSize.width()).arg(cSize.height())));
        QImage cImage;
        QVERIFY(QTest::qWaitFor(
            [&] {
                cImage = cRun.server().grab(QString::number(iHost));
                return cImage.size() == cSize && count(cImage, isWhite) == 0 && count(cImage, isGreen) >= 500;
            },
            20000));
    }
    QVERIFY(endsOnSigterm(pHack));
    QCOMPARE(cRun.written(), QString());
}

void TestHack::rootWindow()
{
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    QProcess* pHack = cRun.start({"--root", "--scale", "green"});
    const quint32 iChild = cRun.waitCovering(cRun.windows().root());
    QVERIFY2(iChild != 0, pHack->readAllStandardError().constData());
    QCOMPARE(cRun.windows().pid(iChild), pHack->processId());
    QVERIFY(count(cRun.waitPicture(cRun.windows().root(), isGreen), isGreen) >= 1000);
    QVERIFY(endsOnSigterm(pHack));
    QCOMPARE(cRun.written(), QString());
}

void TestHack::optionsOverrideSettings_data()
{
    // The settings file says 20,000 "Rotor" particles in "Red".
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("green");
    QTest::newRow("file") << QStringList() << false;
    QTest::newRow("--scale name") << QStringList{"--scale", "GREEN"} << true;
    QTest::newRow("--scale index") << QStringList{"--scale", "3"} << true;
    QTest::newRow("--scale=") << QStringList{"--scale=green"} << true;
    QTest::newRow("every option") << QStringList{"--particles", "5000",   "--mode",
                                                 "fountain",    "-scale", "Green"}
                                  << true;
}

void TestHack::optionsOverrideSettings()
{
    QFETCH(QStringList, options);
    QFETCH(bool, green);
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 320, 240));
    QProcess* pHack = cRun.start(QStringList{"--window-id", QString::number(iHost)} + options);
    QVERIFY(cRun.waitCovering(iHost) != 0);
    const QImage cImage = cRun.waitPicture(iHost, green ? isGreen : isRed, 200);
    QVERIFY(count(cImage, green ? isGreen : isRed) >= 200);
    QCOMPARE(count(cImage, green ? isRed : isGreen), 0);
    QVERIFY(endsOnSigterm(pHack));
    QCOMPARE(cRun.written(), QString());
}

void TestHack::fps_data()
{
    QTest::addColumn<bool>("fps");
    QTest::newRow("--fps") << true;
    QTest::newRow("without") << false;
}

void TestHack::fps()
{
    QFETCH(bool, fps);
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 400, 300));
    // Green particles, white text: the text alone is white.
    QStringList vArguments = {"--window-id", QString::number(iHost), "--scale",
                              "green",       "--particles",          "2000"};
    if (fps)
        vArguments << "--fps";
    QProcess* pHack = cRun.start(vArguments);
    QVERIFY(cRun.waitCovering(iHost) != 0);
    cRun.waitPicture(iHost, isGreen, 100);
    // The first figures come after a whole second of frames.
    const QRect cCorner(0, 200, 200, 100);
    const bool bText = QTest::qWaitFor(
        [&] { return count(cRun.server().grab(QString::number(iHost)), isWhite, cCorner) >= 20; },
        fps ? 20000 : 3000);
    QCOMPARE(bText, fps);
    QVERIFY(endsOnSigterm(pHack));
}

void TestHack::badLine_data()
{
    // "HOST" stands for a window that exists; "GONE" for one that is gone.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment"); // XSCREENSAVER_WINDOW; null: unset
    const QString sNone;
    QTest::newRow("particles 0") << QStringList{"--window-id", "HOST", "--particles", "0"} << sNone;
    QTest::newRow("particles too many")
        << QStringList{"--window-id", "HOST", "--particles", "10000001"} << sNone;
    QTest::newRow("particles text") << QStringList{"--window-id", "HOST", "--particles", "many"} << sNone;
    QTest::newRow("particles missing") << QStringList{"--window-id", "HOST", "--particles"} << sNone;
    QTest::newRow("mode 4") << QStringList{"--window-id", "HOST", "--mode", "4"} << sNone;
    QTest::newRow("mode name") << QStringList{"--window-id", "HOST", "--mode", "spiral"} << sNone;
    QTest::newRow("scale 12") << QStringList{"--window-id", "HOST", "--scale", "12"} << sNone;
    QTest::newRow("scale -1") << QStringList{"--window-id", "HOST", "--scale", "-1"} << sNone;
    QTest::newRow("scale name") << QStringList{"--window-id", "HOST", "--scale", "purple"} << sNone;
    QTest::newRow("window text") << QStringList{"--window-id", "window"} << sNone;
    QTest::newRow("window 0") << QStringList{"--window-id", "0"} << sNone;
    QTest::newRow("window 0x") << QStringList{"--window-id", "0x"} << sNone;
    QTest::newRow("window gone") << QStringList{"--window-id", "GONE"} << sNone;
    QTest::newRow("variable text") << QStringList{"--root"} << QStringLiteral("screen");
    QTest::newRow("variable gone") << QStringList{"--root"} << QStringLiteral("GONE");
    QTest::newRow("twice") << QStringList{"--window-id", "HOST", "--fps", "-fps"} << sNone;
    QTest::newRow("unknown") << QStringList{"--window-id", "HOST", "--speed", "3"} << sNone;
    QTest::newRow("with /s") << QStringList{"/s", "--root"} << sNone;
    QTest::newRow("no window") << QStringList{"--particles", "5000"} << sNone;
    QTest::newRow("fps alone") << QStringList{"--fps"} << sNone;
}

void TestHack::badLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    CHackRun cRun;
    QVERIFY(cRun.isValid());
    const quint32 iHost = cRun.windows().createWindow(QRect(0, 0, 200, 100));
    const quint32 iGone = cRun.windows().createWindow(QRect(0, 0, 10, 10));
    cRun.windows().destroyWindow(iGone);
    const auto fill = [&](QString _sText) {
        return _sText.replace(QLatin1String("HOST"), QString::number(iHost))
            .replace(QLatin1String("GONE"), hex(iGone));
    };
    for (QString& sArgument : arguments)
        sArgument = fill(sArgument);
    QProcess* pHack = cRun.start(arguments, environment.isNull() ? QString() : fill(environment));
    QVERIFY(pHack->waitForFinished(20000));
    QCOMPARE(pHack->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pHack->exitCode(), 2);
    const QByteArray cError = pHack->readAllStandardError();
    // One line: the reason, and nothing from Qt.
    QVERIFY2(cError.startsWith("quelmar: ") && cError.count('\n') == 1, cError.constData());
    QVERIFY(pHack->readAllStandardOutput().isEmpty());
    QVERIFY(cRun.windows().children(iHost).isEmpty());
    QCOMPARE(cRun.written(), QString());
}

void TestHack::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::newRow("--version") << QStringList{"--version"} << QStringLiteral("quelmar " QUELMAR_VERSION "\n");
    QTest::newRow("-version") << QStringList{"-version"} << QStringLiteral("quelmar " QUELMAR_VERSION "\n");
    QTest::newRow("--help") << QStringList{"--help"} << QStringLiteral("--window-id ID");
    // Help wins over whatever else the line holds.
    QTest::newRow("--help first") << QStringList{"--help", "--root"} << QStringLiteral("--window-id ID");
}

void TestHack::helpAndVersion()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    // No display at all: neither needs one.
    QProcess cProcess;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.remove(QStringLiteral("DISPLAY"));
    cEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(cCopy.path(), arguments);
    QVERIFY(cProcess.waitForFinished(20000));
    QCOMPARE(cProcess.exitCode(), 0);
    const QString sOutput = QString::fromLocal8Bit(cProcess.readAllStandardOutput());
    if (output.endsWith(QLatin1Char('\n')))
        QCOMPARE(sOutput, output);
    else
        QVERIFY2(sOutput.contains(output), qPrintable(sOutput));
    QVERIFY(QDir(cCopy.dir()).entryList(QDir::Files) == QStringList{QStringLiteral("quelmar")});
}

QTEST_GUILESS_MAIN(TestHack)
#include "tst_hack.moc"
