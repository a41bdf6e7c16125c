// SPDX-License-Identifier: GPL-3.0-or-later
// Which way of running the program's first argument picks, seen from outside:
// each branch marks its run in the settings file beside the program with a
// flag of its own ("1F" the full-screen saver, "2F" the preview, "3F" the
// settings dialog), so the flags written tell which branch ran.

#include "files.h"
#include "programrun.h"
#include "wait.h"

#include <QtTest>
#include <csignal>
#include <sys/types.h>

namespace {

const QStringList kFlags = {QStringLiteral("1F"), QStringLiteral("2F"), QStringLiteral("3F")};

// The flags present in the run's settings file, whatever their values.
QStringList flagsIn(const CProgramRun& _cRun)
{
    QStringList vFound;
    for (const QString& sFlag : kFlags)
        if (!_cRun.setting(sFlag).isEmpty())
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
};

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
    CProgramRun cRun;
    // A small population keeps every branch quick to start.
    QVERIFY(cRun.isValid() && cRun.writeSettings({{QStringLiteral("Particle"), 100},
                                                  {QStringLiteral("Mode"), 1},
                                                  {QStringLiteral("Scale"), 1}}));
    QVERIFY2(cRun.server().startXvfb(QSize(640, 480)) && cRun.windows().isValid(), qPrintable(cRun.error()));
    arguments.replaceInStrings(QStringLiteral("ROOT"), QString::number(cRun.windows().root()));
    QProcess* pProgram = cRun.start(arguments);
    QVERIFY(pProgram->waitForStarted());
    // Every branch writes its flag while building its window.
    QVERIFY2(waitUntil([&] { return !flagsIn(cRun).isEmpty(); }, 20000),
             pProgram->readAllStandardError().constData());
    QCOMPARE(flagsIn(cRun), QStringList{flag});
    // The run's end takes the program with it.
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
    CProgramRun cRun;
    const QString sPath = cRun.settingsPath();
    QVERIFY(cRun.isValid() && makeNode(sPath, node));
    QVERIFY2(cRun.server().startXvfb(QSize(640, 480)) && cRun.windows().isValid(), qPrintable(cRun.error()));
    arguments.replaceInStrings(QStringLiteral("ROOT"), QString::number(cRun.windows().root()));
    QProcess* pProgram = cRun.start(arguments);
    QVERIFY(pProgram->waitForStarted());
    QVERIFY2(waitUntil([&] { return !cRun.server().visibleWindows(pProgram->processId()).isEmpty(); }, 20000),
             "no window appeared");
    QCOMPARE(::kill(static_cast<pid_t>(pProgram->processId()), SIGTERM), 0);
    QCOMPARE(exitProblem(pProgram, 0, 10000), QString());
    QCOMPARE(nodeKind(sPath), node);
    QVERIFY(!QFileInfo::exists(sPath + QStringLiteral(".lock")));
}

QTEST_GUILESS_MAIN(TestDispatch)
#include "tst_dispatch.moc"
