// SPDX-License-Identifier: GPL-3.0-or-later
// Every way of running that needs a display, started where none can be
// reached, ends with status 3 and a line or two that name the problem, not
// with Qt's abort; the settings file is not touched. A platform that needs
// no display (offscreen) is let through.

#include "childprocess.h"
#include "files.h"
#include "programcopy.h"

#include <QtTest>

namespace {

// A display no X server serves: neither its socket nor its lock file exists.
QString unusedDisplay()
{
    for (int i = 900; i < 1000; ++i)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(i)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(i)))
            return QStringLiteral(":%1").arg(i);
    return QStringLiteral(":999");
}

} // namespace

class TestNoDisplay : public QObject
{
    Q_OBJECT

private slots:
    void noDisplay_data();
    void noDisplay();
    void platformWithoutDisplay();
    void badPreviewLine_data();
    void badPreviewLine();
};

void TestNoDisplay::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");  // DISPLAY; null: unset
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY; null: unset
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; null: unset
    QTest::addColumn<QString>("named");    // what the message must name
    QTest::addColumn<QString>("session");  // XDG_SESSION_TYPE; null: unset
    const QString sNone;
    const QString sUnused = unusedDisplay();
    const QStringList vModes[] = {{"/s"},     {"/p", "4194305"},
                                  {},         {"/c:1234"},
                                  {"--root"}, {"--window-id", "0x400001", "--mode", "ring"}};
    const char* const aNames[] = {"/s", "/p", "dialog", "/c", "--root", "--window-id"};
    for (int i = 0; i < 6; ++i) {
        const QByteArray cMode(aNames[i]);
        QTest::newRow(cMode + ", nothing set")
            << vModes[i] << sNone << sNone << sNone << QStringLiteral("DISPLAY is not set") << sNone;
        QTest::newRow(cMode + ", no X server there")
            << vModes[i] << sUnused << sNone << QStringLiteral("xcb")
            << QStringLiteral("no X server answers on DISPLAY=") + sUnused << sNone;
    }
    QTest::newRow("/s, Wayland socket missing")
        << QStringList{"/s"} << sNone << QStringLiteral("wayland-97") << sNone
        << QStringLiteral("no Wayland compositor listens on") << sNone;
    QTest::newRow("/s, asked for Wayland, none")
        << QStringList{"/s"} << sUnused << sNone << QStringLiteral("wayland")
        << QStringLiteral("WAYLAND_DISPLAY is not set") << sNone;
    QTest::newRow("-platform xcb over offscreen")
        << QStringList{"-platform", "xcb", "/s"} << sNone << sNone << QStringLiteral("offscreen")
        << QStringLiteral("DISPLAY is not set") << sNone;
    QTest::newRow("-display to nowhere")
        << QStringList{"-display", sUnused, "/s"} << sNone << sNone << QStringLiteral("xcb")
        << QStringLiteral("DISPLAY=") + sUnused << sNone;
    // Whatever the session's type, a compositor's name that nothing answers
    // on and no X server: the same message, for the saver and the dialog.
    for (const char* pType : {"tty", "x11", "wayland"}) {
        for (const QStringList& vMode : {QStringList{"/s"}, QStringList()}) {
            QTest::addRow("%s, XDG_SESSION_TYPE=%s, Wayland socket missing",
                          vMode.isEmpty() ? "dialog" : "/s", pType)
                << vMode << sNone << QStringLiteral("wayland-97") << sNone
                << QStringLiteral("no Wayland compositor listens on") << QString::fromLatin1(pType);
            QTest::addRow("%s, XDG_SESSION_TYPE=%s, DISPLAY to nowhere, Wayland socket missing",
                          vMode.isEmpty() ? "dialog" : "/s", pType)
                << vMode << sUnused << QStringLiteral("wayland-97") << sNone
                << QStringLiteral("no Wayland compositor listens on") << QString::fromLatin1(pType);
        }
    }
}

void TestNoDisplay::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(QString, named);
    QFETCH(QString, session);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    QTemporaryDir cRuntime;
    QVERIFY(cRuntime.isValid());
    QProcessEnvironment cEnvironment = environmentWithoutDisplay();
    cEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), cRuntime.path());
    const auto set = [&](const char* _pName, const QString& _sValue) {
        if (_sValue.isNull())
            cEnvironment.remove(QLatin1String(_pName));
        else
            cEnvironment.insert(QLatin1String(_pName), _sValue);
    };
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", wayland);
    set("QT_QPA_PLATFORM", platform);
    set("XDG_SESSION_TYPE", session);
    CChildProcess cProcess;
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(cCopy.path(), arguments);
    QCOMPARE(exitProblem(&cProcess, 3, 20000), QString());
    const QString sError = QString::fromLocal8Bit(cProcess.readAllStandardError());
    // One or two lines of ours, nothing of Qt's.
    const QStringList vLines = sError.split('\n', Qt::SkipEmptyParts);
    QVERIFY2(!vLines.isEmpty() && vLines.size() <= 2, qPrintable(sError));
    for (const QString& sLine : vLines)
        QVERIFY2(sLine.startsWith(QStringLiteral("quelmar: ")), qPrintable(sError));
    QVERIFY2(sError.contains(named), qPrintable(sError));
    QVERIFY(cProcess.readAllStandardOutput().isEmpty());
    QCOMPARE(entries(cCopy.dir()), QStringList{QStringLiteral("quelmar")});
}

void TestNoDisplay::platformWithoutDisplay()
{
    // Offscreen needs no display: the run gets past the check to the window
    // it was asked for, which that platform cannot reach (status 2, not 3).
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    for (const QStringList& vPlatform :
         {QStringList{"-platform", "offscreen"}, QStringList{"--platform", "offscreen"},
          QStringList{"--platform=offscreen"}}) {
        CChildProcess cProcess;
        cProcess.setProcessEnvironment(environmentWithoutDisplay());
        cProcess.start(cCopy.path(), vPlatform + QStringList{"/p", "4194305"});
        QCOMPARE(exitProblem(&cProcess, 2, 20000), QString());
        const QByteArray cError = cProcess.readAllStandardError();
        QVERIFY2(cError.contains("platform \"offscreen\" cannot reach"), cError.constData());
    }
}

void TestNoDisplay::badPreviewLine_data()
{
    // A bad preview line is told as such, with the status it has where a
    // display can be reached (2), not the status of no display.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display"); // DISPLAY; null: unset
    QTest::addColumn<QString>("said");
    const QString sUnused = unusedDisplay();
    for (const QString& sDisplay : {QString(), sUnused}) {
        const char* pWhere = sDisplay.isNull() ? "nothing set" : "no X server there";
        QTest::addRow("/p alone, %s", pWhere)
            << QStringList{"/p"} << sDisplay << QStringLiteral("quelmar: /p needs the id of the host window");
        QTest::addRow("/p: then an id, %s", pWhere)
            << QStringList{"/p:", "123"} << sDisplay
            << QStringLiteral("quelmar: /p: 123: no window id after the colon (/p:ID, or /p ID)");
        QTest::addRow("/p text, %s", pWhere)
            << QStringList{"/p", "host"} << sDisplay
            << QStringLiteral("quelmar: /p host: not a window id (decimal or 0x hexadecimal)");
    }
}

void TestNoDisplay::badPreviewLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(QString, said);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    QProcessEnvironment cEnvironment = environmentWithoutDisplay();
    if (!display.isNull()) {
        cEnvironment.insert(QStringLiteral("DISPLAY"), display);
        cEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    CChildProcess cProcess;
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(cCopy.path(), arguments);
    QCOMPARE(exitProblem(&cProcess, 2, 20000), QString());
    QCOMPARE(QString::fromLocal8Bit(cProcess.readAllStandardError()), said + QLatin1Char('\n'));
    QCOMPARE(entries(cCopy.dir()), QStringList{QStringLiteral("quelmar")});
}

QTEST_GUILESS_MAIN(TestNoDisplay)
#include "tst_nodisplay.moc"
