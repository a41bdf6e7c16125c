// SPDX-License-Identifier: GPL-3.0-or-later
// Which way of running the program's first argument picks, seen from outside:
// each branch marks its run in the settings file beside the program with a
// flag of its own ("1F" the full-screen saver, "2F" the preview, "3F" the
// settings dialog), so the flags written tell which branch ran.

#include "files.h"
#include "wait.h"
#include "xserver.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

const QStringList kFlags = {QStringLiteral("1F"), QStringLiteral("2F"), QStringLiteral("3F")};

// The flags present in the settings file, whatever their values.
QStringList flagsIn(const QString& _sPath)
{
    QStringList vFound;
    const QSettings cSettings(_sPath, QSettings::IniFormat);
    for (const QString& sFlag : kFlags)
        if (cSettings.contains(sFlag))
            vFound.append(sFlag);
    return vFound;
}

} // namespace

class TestDispatch : public QObject
{
    Q_OBJECT

private slots:
    void branch_data();
    void branch();
    void settingsPathNotAFile_data();
    void settingsPathNotAFile();

private:
    // The root window's id, as a decimal argument for "/p".
    static QString rootId(const CXServer& _cServer);
};

QString TestDispatch::rootId(const CXServer& _cServer)
{
    QByteArray cInfo;
    if (_cServer.run(QStringLiteral("xwininfo"), {QStringLiteral("-root")}, &cInfo) != 0)
        return QString();
    const QRegularExpressionMatch cMatch =
        QRegularExpression(QStringLiteral("Window id: 0x([0-9a-f]+)")).match(QString::fromLatin1(cInfo));
    return cMatch.hasMatch() ? QString::number(cMatch.captured(1).toULongLong(nullptr, 16)) : QString();
}

void TestDispatch::branch_data()
{
    // "ROOT" stands for the root window's id: a window a preview can live in.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("flag");
    // The forms Windows' own savers take, in any case; anything else opens
    // the dialog.
    const auto row = [](const char* _pName, const QStringList& _vArguments, const char* _pFlag) {
        QTest::newRow(_pName) << _vArguments << QString::fromLatin1(_pFlag);
    };
    row("/s", {"/s"}, "1F");
    row("/S", {"/S"}, "1F");
    row("-s", {"-s"}, "1F");
    row("-S", {"-S"}, "1F");
    row("/p id", {"/p", "ROOT"}, "2F");
    row("/P id", {"/P", "ROOT"}, "2F");
    row("-p id", {"-p", "ROOT"}, "2F");
    row("/p:id", {"/p:ROOT"}, "2F");
    row("-P:id", {"-P:ROOT"}, "2F");
    row("nothing", {}, "3F");
    row("/c", {"/c"}, "3F");
    row("-C", {"-C"}, "3F");
    row("/c:1234", {"/c:1234"}, "3F");
    row("-c:1234", {"-c:1234"}, "3F");
    row("/s:1", {"/s:1"}, "3F");
    row("s", {"s"}, "3F");
    row("--s", {"--s"}, "3F");
    row("/a", {"/a"}, "3F");
}

void TestDispatch::branch()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, flag);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    // A small population keeps every branch quick to start.
    QVERIFY(cCopy.writeSettings(
        {{QStringLiteral("Particle"), 100}, {QStringLiteral("Mode"), 1}, {QStringLiteral("Scale"), 1}}));
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    const QString sRoot = rootId(cServer);
    QVERIFY(!sRoot.isEmpty());
    arguments.replaceInStrings(QStringLiteral("ROOT"), sRoot);
    QProcess* pProgram = cServer.start(cCopy.path(), arguments);
    QVERIFY(pProgram->waitForStarted());
    // Every branch writes its flag while building its window.
    QVERIFY2(waitUntil([&] { return !flagsIn(cCopy.settingsPath()).isEmpty(); }, 20000),
             pProgram->readAllStandardError().constData());
    QCOMPARE(flagsIn(cCopy.settingsPath()), QStringList{flag});
    // The server's end takes the program with it.
}

void TestDispatch::settingsPathNotAFile_data()
{
    // A FIFO or a link to a device at "Quelmar.ini": every way of running
    // starts as without a file (an open of the FIFO would wait for ever),
    // ends on SIGTERM with status 0, and leaves the node as it was.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("node"); // as nodeKind() names it
    for (const char* pNode : {"FIFO", "link to /dev/null"}) {
        QTest::addRow("/s, %s", pNode) << QStringList{QStringLiteral("/s")} << QString::fromLatin1(pNode);
        QTest::addRow("/p, %s", pNode)
            << QStringList{QStringLiteral("/p"), QStringLiteral("ROOT")} << QString::fromLatin1(pNode);
        QTest::addRow("dialog, %s", pNode) << QStringList() << QString::fromLatin1(pNode);
    }
}

void TestDispatch::settingsPathNotAFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, node);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    const QString sPath = cCopy.settingsPath();
    QVERIFY(makeNode(sPath, node));
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    if (arguments.contains(QStringLiteral("ROOT")))
        arguments.replace(arguments.indexOf(QStringLiteral("ROOT")), rootId(cServer));
    QProcess* pProgram = cServer.start(cCopy.path(), arguments);
    QVERIFY(pProgram->waitForStarted());
    QVERIFY2(waitUntil([&] { return !cServer.visibleWindows(pProgram->processId()).isEmpty(); }, 20000),
             "no window appeared");
    QCOMPARE(::kill(static_cast<pid_t>(pProgram->processId()), SIGTERM), 0);
    QCOMPARE(exitProblem(pProgram, 0, 10000), QString());
    QCOMPARE(nodeKind(sPath), node);
    QVERIFY(!QFileInfo::exists(sPath + QStringLiteral(".lock")));
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
