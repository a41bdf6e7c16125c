// SPDX-License-Identifier: GPL-3.0-or-later
// quelmar-render end to end: the program is run as a user runs it, and what
// it writes is held against the engine driven by hand through the steps its
// contract names (empty population at the final size, seed, one build,
// frames without an event loop).

#include "childprocess.h"
#include "cparticle.h"
#include "cparticlesystem.h"
#include "crandom.h"
#include "crenderoptions.h"
#include "files.h"
#include "programcopy.h"
#include "renderline.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a finished run left behind. The defaults also serve as the failure result: a program that
// did not start, crashed or ran out of time yields iExit -1 and two empty arrays, which matches
// neither of the exit codes the tests expect, 0 and 2.
struct CResult
{
    int iExit = -1;
    QByteArray cOut;
    QByteArray cErr;
};

// Runs the program to its end and collects exit code, stdout and stderr. The call blocks, so
// whatever a run depends on, such as the reader of a FIFO, must be started beforehand.
CResult runTool(const QStringList& _vArguments, const QString& _sProgram = QStringLiteral(QUELMAR_RENDER),
                const QProcessEnvironment& _cEnvironment = QProcessEnvironment::systemEnvironment())
{
    CResult cResult;
    QProcess cProcess;
    QProcessEnvironment cEnvironment = _cEnvironment;
    // A petabyte image must come back as a failed allocation, which the tool
    // reports; the sanitizers would abort the program instead.
    for (const QString& sName : {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("TSAN_OPTIONS")}) {
        // The option is only added to a variable that is already set. Options are separated by
        // colons, so a value "a=1" becomes "a=1:allocator_may_return_null=1" and the caller's own
        // settings stay in force.
        if (cEnvironment.contains(sName))
            cEnvironment.insert(sName,
                                cEnvironment.value(sName) + QStringLiteral(":allocator_may_return_null=1"));
    }
    cProcess.setProcessEnvironment(cEnvironment);
    cProcess.start(_sProgram, _vArguments);
    // The limit is 240 seconds. On a timeout the child is still running here; the QProcess
    // destructor kills it as the function returns.
    if (!cProcess.waitForFinished(240000) || cProcess.exitStatus() != QProcess::NormalExit)
        return cResult;
    cResult.iExit = cProcess.exitCode();
    cResult.cOut = cProcess.readAllStandardOutput();
    cResult.cErr = cProcess.readAllStandardError();
    // ...and say so on a line of their own, which is not the tool's.
    static const QRegularExpression cSanitizer(
        QStringLiteral("^==\\d+==WARNING: \\w+Sanitizer failed to allocate.*\n"),
        QRegularExpression::MultilineOption);
    // With MultilineOption the ^ matches at the start of each line, and the dot stops at a line
    // break, so whole warning lines go and the rest stays. badInput() and outputs() count the line
    // breaks in cErr and would otherwise see the sanitizer's lines too.
    cResult.cErr = QString::fromLocal8Bit(cResult.cErr).remove(cSanitizer).toLocal8Bit();
    return cResult;
}

// The engine by hand: the image at its final size while there are no
// particles, mode and scale, the seed, one build, then the frames.
std::unique_ptr<CParticleSystem> engineRun(const QSize& _cSize, const int& _iMode, const int& _iScale,
                                           const int& _iParticles, const unsigned& _iSeed,
                                           const int& _iFrames)
{
    // The order of the calls is the point of this helper. Mode and scale are set while the
    // population is still empty, and the seed comes directly before setParticle(), so the random
    // numbers drawn for the build start from _iSeed. Seeding after the build, or building before
    // the mode is set, could give other particles than the tool's run.
    auto pSystem = std::make_unique<CParticleSystem>(_cSize);
    pSystem->setMode(_iMode);
    pSystem->setScale(_iScale);
    // One worker, as in the tool runs compared with this result. identicalRunsGiveIdenticalFiles()
    // expects equal pixels only between runs with one worker.
    pSystem->setThreads(1);
    CRandom::srand(_iSeed);
    pSystem->setParticle(_iParticles);
    for (int i = 0; i < _iFrames; ++i)
        pSystem->step();
    return pSystem;
}

// The eight bytes a PNG file starts with. None of them is zero, so the constructor that reads up
// to the terminating zero takes them all.
const QByteArray kPngSignature("\x89PNG\r\n\x1a\n");

// The kinds of target that outputs() prepares. Its first switch builds the nodes and arguments for
// a value, its second holds the checks particular to it; a value without a case there gets only
// the checks common to all rows.
enum class EOutput
{
    DevNull,
    CharDevice,
    LinkToDevice,
    Fifo,
    Stdout,
    LinkToFile,
    StateLinkToImage,
    StateHardLinkToImage,
    StateThroughLinkedFolder,
    DevFull,
    StateDevFull,
};

} // namespace

// Lets QTest::addColumn and QFETCH carry the enum through QVariant. The macro has to stand at
// global scope, outside the unnamed namespace that holds the type.
Q_DECLARE_METATYPE(EOutput)

class TestRender : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order declared. A slot ending in _data fills the table for the
    // slot it is named after, which then runs once for each row; a failed check leaves that row
    // only, and the next one starts with a fresh temporary folder where the test makes one.
    void defaults();
    void acceptedValues_data();
    void acceptedValues();
    void help();
    void badInput_data();
    void badInput();
    void failureKeepsTheOldFile();
    void outputs_data();
    void outputs();
    void fullDisk();
    void imageAndStateMatchTheEngine_data();
    void imageAndStateMatchTheEngine();
    void identicalRunsGiveIdenticalFiles();
    void noSettingsFileIsReadOrWritten();
    void needsNoDisplay();
};

// Only --out is given because it has no default: the "no --out" row of badInput_data() expects a
// refusal without it. The first list entry is the program's name, as in a real command line.
void TestRender::defaults()
{
    CRenderOptions cOptions;
    QVERIFY(
        cOptions.parse({QStringLiteral("quelmar-render"), QStringLiteral("--out"), QStringLiteral("a.png")}));
    QCOMPARE(cOptions.size(), QSize(1920, 1080));
    QCOMPARE(cOptions.mode(), 3);
    QCOMPARE(cOptions.scale(), 1);
    QCOMPARE(cOptions.particles(), 100000);
    QCOMPARE(cOptions.seed(), 1u);
    QCOMPARE(cOptions.frames(), 100);
    // The expected value depends on the machine, so it is asked for here rather than written as a
    // number.
    QCOMPARE(cOptions.threads(), QThread::idealThreadCount());
    QCOMPARE(cOptions.outPath(), QStringLiteral("a.png"));
    QVERIFY(cOptions.statePath().isEmpty());
}

// Both ends of the accepted ranges, the other spellings and the desk. In the --desk row the first
// monitor spans x from -1280 to 0 and y from 56 to 1080, the second x from 0 to 1920 and y from 0
// to 1080; the rectangle around both is 1920 + 1280 = 3200 wide and 1080 high.
void TestRender::acceptedValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("particles");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("threads");

    QTest::newRow("lowest") << QStringList{"--size",      "1x1", "--mode", "0", "--scale",   "0",
                                           "--particles", "0",   "--seed", "0", "--threads", "1"}
                            << QSize(1, 1) << 0 << 0 << 0 << 0u << 1;
    // The seed 4294967295 is the largest 32-bit unsigned value, so it has to be parsed as
    // unsigned; a signed int could not hold it. badInput_data() holds the values one step beyond
    // these limits.
    QTest::newRow("highest") << QStringList{"--size",  "1000000x2",  "--mode",      "3",
                                            "--scale", "11",         "--particles", "10000000",
                                            "--seed",  "4294967295", "--threads",   "64"}
                             << QSize(1000000, 2) << 3 << 11 << 10000000 << 4294967295u << 64;
    // Mode and scale can be given by name as well as by number: "ring" is mode 2 and "Waves" is
    // scale 11. Particles and threads are not named in this row and must keep their defaults.
    QTest::newRow("--name=value and names")
        << QStringList{"--size=7x3", "--mode=ring", "--scale=Waves", "--seed=12"} << QSize(7, 3) << 2 << 11
        << 100000 << 12u << QThread::idealThreadCount();
    // The rectangle around the monitors, the first left of 0.
    QTest::newRow("--desk") << QStringList{"--desk", "1280x1024+-1280+56,1920x1080+0+0"} << QSize(3200, 1080)
                            << 3 << 1 << 100000 << 1u << QThread::idealThreadCount();
}

// Exercises the parser alone; no picture is rendered, which is why the largest sizes and counts
// cost nothing here.
void TestRender::acceptedValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, scale);
    QFETCH(int, particles);
    QFETCH(unsigned, seed);
    QFETCH(int, threads);

    CRenderOptions cOptions;
    QVERIFY2(cOptions.parse(QStringList{"quelmar-render", "--out", "a.png"} + arguments),
             qPrintable(cOptions.error()));
    QCOMPARE(cOptions.size(), size);
    QCOMPARE(cOptions.mode(), mode);
    QCOMPARE(cOptions.scale(), scale);
    QCOMPARE(cOptions.particles(), particles);
    QCOMPARE(cOptions.seed(), seed);
    QCOMPARE(cOptions.threads(), threads);
}

// Help counts as success: exit 0, the text on stdout and nothing on stderr. The defaults are
// looked for by name where one exists, and the thread default by its wording, since the number
// differs between machines.
void TestRender::help()
{
    for (const char* pOption : {"--help", "-h"}) {
        const CResult cResult = runTool({QLatin1String(pOption)});
        QCOMPARE(cResult.iExit, 0);
        QVERIFY(cResult.cErr.isEmpty());
        for (const char* pText :
             {"--size", "--desk", "--mode", "--scale", "--particles", "--seed", "--frames", "--out",
              "--state", "--threads", "1920x1080", "(default: Rotor)", "(default: Flame)",
              "(default: 100000)", "(default: 100)", "logical processors"})
            QVERIFY2(cResult.cOut.contains(pText), pText);
    }
}

void TestRender::badInput_data()
{
    QTest::addColumn<QStringList>("arguments");

    // "{dir}" stands for the test's folder, which holds an empty folder
    // "folder" and an empty file "file". Unless a row names its own, the
    // image and the state go to "{dir}/out.png" and "{dir}/state.csv".
    const auto row = [](const char* _pName, QStringList _vArguments) {
        // The marker "{no-out}" suppresses the default image path for the one row that tests its
        // absence. It is taken out again below, so the tool never receives it.
        if (!_vArguments.contains(QStringLiteral("--out")) &&
            !_vArguments.contains(QStringLiteral("{no-out}")))
            _vArguments << QStringLiteral("--out") << QStringLiteral("{dir}/out.png");
        if (!_vArguments.contains(QStringLiteral("--state")))
            _vArguments << QStringLiteral("--state") << QStringLiteral("{dir}/state.csv");
        _vArguments.removeAll(QStringLiteral("{no-out}"));
        QTest::newRow(_pName) << _vArguments;
    };
    row("unknown option", {"--colour", "3"});
    row("unknown short option", {"-x"});
    row("stray argument", {"extra"});
    // The pair passes through badInput() unchanged: that test drops repeats only from its own
    // default arguments, and --mode is not among them.
    row("option twice", {"--mode", "1", "--mode", "2"});
    // The helper appends --out after this, so the tool sees "--frames --out {dir}/out.png": an
    // option name stands where the number should be.
    row("value missing", {"--frames"});
    row("size 0x10", {"--size", "0x10"});
    row("size 10x", {"--size", "10x"});
    row("size 10x0", {"--size", "10x0"});
    row("size 10*10", {"--size", "10*10"});
    row("size -10x10", {"--size", "-10x10"});
    // libpng writes no side beyond 1,000,000: refused before the run.
    row("size 1000001x1", {"--size", "1000001x1"});
    row("size 1x1000001", {"--size", "1x1000001"});
    row("size 16777216x1", {"--size", "16777216x1"});
    // Each side is just within the limit of 1,000,000, so the check on the sides lets it through.
    // The 1,000,000,000,000 pixels are what the allocation has to refuse.
    row("size too large to allocate", {"--size", "1000000x1000000"});
    row("particles -1", {"--particles", "-1"});
    row("particles 10000001", {"--particles", "10000001"});
    row("particles 1e3", {"--particles", "1e3"});
    row("frames 0", {"--frames", "0"});
    row("threads 0", {"--threads", "0"});
    row("threads 65", {"--threads", "65"});
    row("seed -1", {"--seed", "-1"});
    // One more than the highest seed. Cut to 32 bits it would become 0, a valid seed, so a parser
    // that wraps instead of checking would accept it and fail this row.
    row("seed 4294967296", {"--seed", "4294967296"});
    row("mode abc", {"--mode", "abc"});
    row("mode 1.5", {"--mode", "1.5"});
    // One more than the largest 32-bit int, to show that the number is refused as such and not
    // wrapped into some other value.
    row("mode 2147483648", {"--mode", "2147483648"});
    row("mode 4", {"--mode", "4"});
    row("mode -1", {"--mode", "-1"});
    row("scale 12", {"--scale", "12"});
    row("scale empty", {"--scale", ""});
    // A parser that guesses the base from the prefix would read this as scale 1.
    row("scale 0x1", {"--scale", "0x1"});
    // Rows with --desk but no --size drop the run's --size.
    row("desk and size", {"--desk", "64x48+0+0", "--size", "64x48"});
    row("desk empty", {"--desk", ""});
    row("desk without offsets", {"--desk", "64x48"});
    row("desk of no pixels", {"--desk", "0x48+0+0"});
    row("desk ends in a comma", {"--desk", "64x48+0+0,"});
    // The line break comes from the user's own argument, yet badInput() allows exactly one in the
    // message, at its end. An error text that quoted the argument raw would fail here.
    row("desk with a line break", {"--desk", "64x48+0\n+0"});
    // Each monitor is narrow enough alone, but side by side they span 600000 + 600000 = 1200000
    // pixels. The limit applies to the rectangle around them.
    row("desk wider than libpng writes", {"--desk", "600000x1+0+0,600000x1+600000+0"});
    row("no --out", {"{no-out}"});
    row("empty --out", {"--out", ""});
    row("out folder missing", {"--out", "{dir}/missing/out.png"});
    row("out folder is a file", {"--out", "{dir}/file/out.png"});
    row("out is a folder", {"--out", "{dir}/folder"});
    row("state folder missing", {"--state", "{dir}/missing/state.csv"});
    row("state is the image", {"--state", "{dir}/out.png"});
    // Neither path names an existing file at this point, so the match has to come from resolving
    // "folder/.." and not from comparing files on disk.
    row("state is the image by another path", {"--state", "{dir}/folder/../out.png"});
    // The link exists but its target, missing.png, does not. The link must still be there
    // afterwards and the target must not have been created.
    row("out is a link to nothing", {"--out", "{dir}/dangling"});
}

// Turns a row into a complete command line with one fault, then expects exit 2, an empty stdout, a
// single line on stderr and a folder that lists the same names as before.
void TestRender::badInput()
{
    QFETCH(QStringList, arguments);

    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    QVERIFY(QDir(cDir.path()).mkdir(QStringLiteral("folder")));
    QVERIFY(writeFile(cDir.filePath(QStringLiteral("file")), QByteArray()));
    QVERIFY(
        QFile::link(cDir.filePath(QStringLiteral("missing.png")), cDir.filePath(QStringLiteral("dangling"))));
    const QStringList vBefore = entries(cDir.path());

    // A small, fast run but for the bad part, which comes last and wins.
    QStringList vArguments{"--size", "64x48", "--particles", "100", "--frames", "2"};
    // Works by position: --size and its value must remain the first two entries of vArguments.
    // Left in, they would clash with --desk, and the row would be refused for that instead of for
    // its own fault.
    if (arguments.contains(QStringLiteral("--desk")) && !arguments.contains(QStringLiteral("--size")))
        vArguments.erase(vArguments.begin(), vArguments.begin() + 2);
    // Drops each default that the row sets itself. Giving an option twice is an error of its own,
    // so a leftover default would produce exit 2 whatever the row's value was.
    for (const QString& sArgument : arguments) {
        if (sArgument.startsWith(QLatin1String("--")) && vArguments.contains(sArgument)) {
            const int i = vArguments.indexOf(sArgument);
            // The first call removes the name, which moves its value to index i, and the second
            // removes that. For {"--size", "10x"} this takes out "--size" and "64x48". It relies
            // on the defaults being strict pairs of name and value.
            vArguments.removeAt(i);
            vArguments.removeAt(i);
        }
    }
    // The loop variable is a copy because replace() changes the string in place.
    for (QString sArgument : arguments)
        vArguments << sArgument.replace(QLatin1String("{dir}"), cDir.path());

    const CResult cResult = runTool(vArguments);
    QCOMPARE(cResult.iExit, 2);
    QVERIFY(cResult.cOut.isEmpty());
    QVERIFY2(cResult.cErr.startsWith("quelmar-render: ") && cResult.cErr.endsWith('\n') &&
                 cResult.cErr.count('\n') == 1,
             cResult.cErr.constData());
    // Nothing written, not even a temporary file.
    QCOMPARE(entries(cDir.path()), vBefore);
    // One row names this folder itself as --out, so a file left inside it has to be ruled out as
    // well.
    QVERIFY(QDir(cDir.filePath(QStringLiteral("folder"))).isEmpty());
}

void TestRender::failureKeepsTheOldFile()
{
    // A run that fails after its checks (the image cannot be allocated)
    // leaves what was at the target untouched.
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    const QString sOut = cDir.filePath(QStringLiteral("out.png"));
    QVERIFY(writeFile(sOut, "old"));
    // No particles, so the size is the only thing that can stop the run. The target already holds
    // "old", which would be lost if the tool opened it for writing before the image was allocated.
    const CResult cResult = runTool({"--size", "1000000x1000000", "--particles", "0", "--out", sOut});
    QCOMPARE(cResult.iExit, 2);
    QCOMPARE(readFile(sOut), QByteArray("old"));
    QCOMPARE(entries(cDir.path()), QStringList{"out.png"});
}

// The error column holds only a part of the message; outputs() looks for it within the line and
// checks the program's name in front separately.
void TestRender::outputs_data()
{
    // What --out or --state names, the exit status, and what the one line
    // on stderr says (empty: none).
    QTest::addColumn<EOutput>("eOutput");
    QTest::addColumn<int>("iExit");
    QTest::addColumn<QString>("sError");
    QTest::newRow("out /dev/null") << EOutput::DevNull << 0 << QString();
    QTest::newRow("out a character device") << EOutput::CharDevice << 0 << QString();
    QTest::newRow("out a link to a device") << EOutput::LinkToDevice << 0 << QString();
    QTest::newRow("out a FIFO") << EOutput::Fifo << 0 << QString();
    QTest::newRow("out /dev/stdout, a pipe") << EOutput::Stdout << 0 << QString();
    QTest::newRow("out a link to a file") << EOutput::LinkToFile << 0 << QString();
    QTest::newRow("state a link to the image")
        << EOutput::StateLinkToImage << 2 << QStringLiteral("name the same file");
    QTest::newRow("state a hard link to the image")
        << EOutput::StateHardLinkToImage << 2 << QStringLiteral("name the same file");
    QTest::newRow("state the image through a linked folder")
        << EOutput::StateThroughLinkedFolder << 2 << QStringLiteral("name the same file");
    QTest::newRow("out /dev/full") << EOutput::DevFull << 2
                                   << QStringLiteral("cannot write /dev/full: No space left on device");
    QTest::newRow("state /dev/full") << EOutput::StateDevFull << 2
                                     << QStringLiteral("cannot write /dev/full: No space left on device");
}

// Prepares the target, records the folder, runs the tool and compares. The record is taken after
// the preparation, so links and nodes made by the test count as present and only what the tool
// adds or changes shows up.
void TestRender::outputs()
{
    QFETCH(EOutput, eOutput);
    QFETCH(int, iExit);
    QFETCH(QString, sError);
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    const auto path = [&](const char* _pName) { return cDir.filePath(QLatin1String(_pName)); };
    QStringList vArguments{"--size", "64x48", "--particles", "200", "--frames", "2", "--threads", "1"};
    // Declared outside the switch because the reader must live through the tool's run; its output
    // is collected in the second switch.
    QProcess cReader;

    switch (eOutput) {
    case EOutput::DevNull:
        vArguments << "--out"
                   << "/dev/null";
        break;
    case EOutput::CharDevice:
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        // A device node of the test's own. With root's rights a tool that renames a finished file
        // over its target would succeed in replacing the node, and the comparison of node kinds
        // after the run would show it.
        QCOMPARE(::mknod(QFile::encodeName(path("null")).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
        vArguments << "--out" << path("null");
        break;
    case EOutput::LinkToDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path("link")));
        vArguments << "--out" << path("link");
        break;
    case EOutput::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0644), 0);
        // Opening a FIFO for writing normally waits until someone opens it for reading. Without
        // this reader the tool would hang until runTool() gives up.
        cReader.start(QStringLiteral("cat"), {path("fifo")});
        QVERIFY(cReader.waitForStarted());
        vArguments << "--out" << path("fifo");
        break;
    case EOutput::Stdout:
        // QProcess captures the child's stdout, so /dev/stdout leads to that capture and the
        // picture arrives in cResult.cOut.
        vArguments << "--out"
                   << "/dev/stdout";
        break;
    case EOutput::LinkToFile:
        QVERIFY(writeFile(path("real.png"), "old"));
        // The target is relative and is resolved from the folder of the link, so it means the
        // real.png beside it.
        QVERIFY(QFile::link(QStringLiteral("real.png"), path("link.png")));
        vArguments << "--out" << path("link.png") << "--state" << path("state.csv");
        break;
    case EOutput::StateLinkToImage:
        QVERIFY(writeFile(path("out.png"), "old"));
        QVERIFY(QFile::link(QStringLiteral("out.png"), path("state.csv")));
        vArguments << "--out" << path("out.png") << "--state" << path("state.csv");
        break;
    case EOutput::StateHardLinkToImage:
        QVERIFY(writeFile(path("out.png"), "old"));
        // The POSIX call is needed because QFile::link() makes a symbolic link. With a hard link
        // the two paths differ and neither is a link to follow, so only the identity of the file
        // itself shows that they are one.
        QCOMPARE(::link(QFile::encodeName(path("out.png")).constData(),
                        QFile::encodeName(path("state.csv")).constData()),
                 0);
        vArguments << "--out" << path("out.png") << "--state" << path("state.csv");
        break;
    case EOutput::StateThroughLinkedFolder:
        // The alias points back to the folder it lies in. new.png does not exist yet, so the two
        // paths can only be matched by resolving their folders.
        QVERIFY(QFile::link(cDir.path(), path("alias")));
        vArguments << "--out" << path("new.png") << "--state" << path("alias/new.png");
        break;
    case EOutput::DevFull:
        vArguments << "--out"
                   << "/dev/full";
        break;
    case EOutput::StateDevFull:
        // The image target is an ordinary path and only the state fails. As out.png is not among
        // the expected entries, a run whose state cannot be written must not leave its image
        // behind either.
        vArguments << "--out" << path("out.png") << "--state"
                   << "/dev/full";
        break;
    }
    const QStringList vBefore = entries(cDir.path());
    QMap<QString, QString> vNodes;
    for (const QString& sName : vBefore)
        vNodes.insert(sName, nodeKind(cDir.filePath(sName)));

    const CResult cResult = runTool(vArguments);
    QCOMPARE(cResult.iExit, iExit);
    if (sError.isEmpty()) {
        QVERIFY2(cResult.cErr.isEmpty(), cResult.cErr.constData());
    } else {
        QVERIFY2(cResult.cErr.startsWith("quelmar-render: ") && cResult.cErr.endsWith('\n') &&
                     cResult.cErr.count('\n') == 1 && cResult.cErr.contains(sError.toUtf8()),
                 cResult.cErr.constData());
    }

    // Every node is still what it was; the only new files are the outputs.
    for (auto it = vNodes.cbegin(); it != vNodes.cend(); ++it)
        QCOMPARE(nodeKind(cDir.filePath(it.key())), it.value());
    // Checked in each row, not only in those that use the devices: a test run by root could
    // otherwise replace them for the whole system and go unnoticed.
    QCOMPARE(nodeKind(QStringLiteral("/dev/null")), QStringLiteral("chardev"));
    QCOMPARE(nodeKind(QStringLiteral("/dev/full")), QStringLiteral("chardev"));
    QStringList vExpected = vBefore;
    switch (eOutput) {
    case EOutput::Fifo:
        // cat ends when the writer closes the FIFO, so its output is complete after this wait. If
        // the tool never opened the FIFO, the ten seconds run out and the row fails.
        QVERIFY(cReader.waitForFinished(10000));
        QVERIFY(cReader.readAllStandardOutput().startsWith(kPngSignature));
        break;
    case EOutput::Stdout:
        QVERIFY(cResult.cOut.startsWith(kPngSignature));
        QCOMPARE(QImage::fromData(cResult.cOut, "PNG").size(), QSize(64, 48));
        break;
    case EOutput::LinkToFile:
        // Written through the link, which stays.
        QCOMPARE(QImage(path("real.png")).size(), QSize(64, 48));
        QVERIFY(readFile(path("state.csv")).startsWith("x,y,vx,vy\n"));
        vExpected << QStringLiteral("state.csv");
        break;
    case EOutput::StateLinkToImage:
    case EOutput::StateHardLinkToImage:
        // The run was refused, so the old content must survive. In both rows state.csv leads to
        // this same file, and writing either output would have shown here.
        QCOMPARE(readFile(path("out.png")), QByteArray("old"));
        break;
    default:
        break;
    }
    vExpected.sort();
    QCOMPARE(entries(cDir.path()), vExpected);
}

void TestRender::fullDisk()
{
    // A full file system: one line with the system's reason, and no file
    // (not even a temporary one) left behind.
    if (::geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    const QByteArray cMount = QFile::encodeName(cDir.path());
    if (::mount("tmpfs", cMount.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP("no tmpfs can be mounted here");
    // The picture has to need more than the 16 KiB of the mount, or the run would succeed.
    // Reducing the size or the particle count could therefore break the test.
    const CResult cResult = runTool({"--size", "256x256", "--particles", "20000", "--frames", "3",
                                     "--threads", "1", "--out", cDir.filePath(QStringLiteral("still.png"))});
    // Read while the file system is still mounted; after the unmount the path shows the folder
    // beneath it. The checks wait until after the unmount because a failing one returns at once
    // and would leave the mount in place.
    const QStringList vLeft = entries(cDir.path());
    ::umount(cMount.constData());
    QCOMPARE(cResult.iExit, 2);
    QVERIFY2(cResult.cErr.startsWith("quelmar-render: cannot write ") && cResult.cErr.count('\n') == 1 &&
                 cResult.cErr.endsWith(": No space left on device\n"),
             cResult.cErr.constData());
    QCOMPARE(vLeft, QStringList());
}

void TestRender::imageAndStateMatchTheEngine_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("particles");
    QTest::addColumn<unsigned>("seed");
    QTest::addColumn<int>("frames");
    // Given as monitors (--desk) instead of --size: the same file as the
    // size of the rectangle around them gives. Empty: --size.
    QTest::addColumn<QString>("desk");

    QTest::newRow("Rotor 320x200") << QSize(320, 200) << 3 << 1 << 1500 << 9u << 60 << QString();
    QTest::newRow("Dragon 120x90 Waves") << QSize(120, 90) << 0 << 11 << 1000 << 3u << 90 << QString();
    QTest::newRow("Ring 33x17") << QSize(33, 17) << 2 << 6 << 400 << 4294967295u << 40 << QString();
    QTest::newRow("Fountain 1x1") << QSize(1, 1) << 1 << 3 << 20 << 0u << 5 << QString();
    QTest::newRow("no particles") << QSize(16, 9) << 0 << 0 << 0 << 1u << 1 << QString();
    // The left monitor covers x from -32 to 0 and y from 20 to 60, the other x from 0 to 64 and y
    // from 0 to 60. The rectangle around them is 96 by 60, the size given in this row and used for
    // the reference run.
    QTest::newRow("Rotor over a desk, one monitor left of 0")
        << QSize(96, 60) << 3 << 1 << 1500 << 7u << 40 << QStringLiteral("32x40+-32+20,64x60+0+0");
}

// Renders through the tool, builds the same scene with engineRun() and compares pixels and
// particles. A desk row first renders with --size and keeps the bytes, so the --desk run can be
// held against that file as well as against the engine.
void TestRender::imageAndStateMatchTheEngine()
{
    QFETCH(QSize, size);
    QFETCH(int, mode);
    QFETCH(int, scale);
    QFETCH(int, particles);
    QFETCH(unsigned, seed);
    QFETCH(int, frames);
    QFETCH(QString, desk);

    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    const QString sOut = cDir.filePath(QStringLiteral("still.png"));
    const QString sState = cDir.filePath(QStringLiteral("still.csv"));
    QStringList vArguments = renderArguments(size, mode, scale, particles, seed, frames, 1);
    QByteArray cSized;
    if (!desk.isEmpty()) {
        const QString sSized = cDir.filePath(QStringLiteral("sized.png"));
        QCOMPARE(runTool(vArguments + QStringList{"--out", sSized}).iExit, 0);
        cSized = readFile(sSized);
        // The reference file has to go before the real run, since the folder is expected to hold
        // the two outputs and nothing else.
        QVERIFY(!cSized.isEmpty() && QFile::remove(sSized));
        // The two replacements below go by position, so this guards against a change in the
        // argument order of renderArguments().
        QCOMPARE(vArguments.first(), QStringLiteral("--size"));
        vArguments.replace(0, QStringLiteral("--desk"));
        vArguments.replace(1, desk);
    }
    const CResult cResult = runTool(vArguments + QStringList{"--out", sOut, "--state", sState});
    QCOMPARE(cResult.iExit, 0);
    QVERIFY2(cResult.cErr.isEmpty(), cResult.cErr.constData());
    QCOMPARE(entries(cDir.path()), (QStringList{"still.csv", "still.png"}));
    if (!desk.isEmpty())
        QVERIFY(readFile(sOut) == cSized);

    const std::unique_ptr<CParticleSystem> pEngine = engineRun(size, mode, scale, particles, seed, frames);
    QImage cImage(sOut, "PNG");
    QCOMPARE(cImage.size(), size);
    // Comparing two QImages takes the format into account, and the loader chooses the format from
    // the file. Without the conversion equal pixels could still count as different.
    cImage = cImage.convertToFormat(QImage::Format_ARGB32);
    QVERIFY(cImage == *pEngine->getImage());

    const QList<QByteArray> vLines = readFile(sState).split('\n');
    // One header line, one line for each particle and the empty piece that split() gives after the
    // final line break: 1500 particles make 1502 pieces, no particles make 2.
    QCOMPARE(vLines.size(), particles + 2); // the text ends with a line break
    QCOMPARE(vLines.first(), QByteArray("x,y,vx,vy"));
    QVERIFY(vLines.last().isEmpty());
    const std::vector<CParticle*>& vParticles = pEngine->particles();
    // Line i + 1 belongs to particle i, so the file must keep the engine's order.
    for (int i = 0; i < particles; ++i) {
        const QList<QByteArray> vFields = vLines[i + 1].split(',');
        QCOMPARE(vFields.size(), 4);
        const CParticle* p = vParticles[static_cast<std::size_t>(i)];
        const double aExpected[4] = {p->getX(), p->getY(), p->getVx(), p->getVy()};
        // The fields follow the header: x, y, vx, vy. Since 0.0 == -0.0 holds, the sign bit is
        // compared too, and a NaN fails because it equals nothing. The expected value is printed
        // with 17 significant digits, enough to tell any two doubles apart.
        for (int k = 0; k < 4; ++k) {
            bool bOk = false;
            const double dValue = vFields[k].toDouble(&bOk);
            QVERIFY2(bOk, vFields[k].constData());
            // Exactly the same double, not merely close.
            if (!(dValue == aExpected[k] && std::signbit(dValue) == std::signbit(aExpected[k])))
                QFAIL(qPrintable(QStringLiteral("particle %1 field %2: '%3' is not %4")
                                     .arg(i)
                                     .arg(k)
                                     .arg(QString::fromLatin1(vFields[k]))
                                     .arg(aExpected[k], 0, 'g', 17)));
        }
    }
}

void TestRender::identicalRunsGiveIdenticalFiles()
{
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    QByteArray aImage[3], aState[3];
    // Twice with one worker, once with two: the pixels must agree between
    // the first two, the particles among all three.
    for (int i = 0; i < 3; ++i) {
        const QString sOut = cDir.filePath(QStringLiteral("%1.png").arg(i));
        const QString sState = cDir.filePath(QStringLiteral("%1.csv").arg(i));
        // The last argument is the number of workers: 1, 1 and 2 for the three runs. Everything
        // else, the seed included, stays the same.
        QCOMPARE(runTool(renderArguments(QSize(200, 150), 0, 1, 3000, 11, 50, i == 2 ? 2 : 1) +
                         QStringList{"--out", sOut, "--state", sState})
                     .iExit,
                 0);
        aImage[i] = readFile(sOut);
        aState[i] = readFile(sState);
        // Two empty arrays would compare equal, so each file has to be shown to hold something
        // before the comparisons mean anything.
        QVERIFY(!aImage[i].isEmpty() && !aState[i].isEmpty());
    }
    QVERIFY(aImage[1] == aImage[0]);
    QVERIFY(aState[1] == aState[0]);
    QVERIFY(aState[2] == aState[0]);
}

void TestRender::noSettingsFileIsReadOrWritten()
{
    // Two copies of the program: one beside a settings file that asks for
    // another count, mode and scale, one with none. Both must render the
    // same, leave the file as it was and create none.
    const CProgramCopy cWith(QStringLiteral(QUELMAR_RENDER), QStringLiteral("quelmar-render"));
    const CProgramCopy cWithout(QStringLiteral(QUELMAR_RENDER), QStringLiteral("quelmar-render"));
    QVERIFY(cWith.isValid() && cWithout.isValid());
    // Each of the three values differs from the tool's default (100000 particles, mode 3, scale
    // 1), so reading any of them would change the picture.
    const QByteArray cSettings("[General]\nParticle=5\nMode=1\nScale=4\n1F=true\n");
    QVERIFY(writeFile(cWith.settingsPath(), cSettings));

    QByteArray aImage[2];
    int i = 0;
    // The copy beside the settings file runs first and fills aImage[0]; the one without fills
    // aImage[1].
    for (const CProgramCopy* pCopy : {&cWith, &cWithout}) {
        const QString sOut = pCopy->dir() + QStringLiteral("/still.png");
        // Count, mode and scale left at their defaults: those are what a
        // settings file would have changed.
        const CResult cResult =
            runTool({"--size", "96x64", "--frames", "3", "--threads", "1", "--out", sOut}, pCopy->path());
        QCOMPARE(cResult.iExit, 0);
        aImage[i++] = readFile(sOut);
    }
    QVERIFY(!aImage[0].isEmpty());
    QVERIFY(aImage[0] == aImage[1]);
    // And it is the defaults' picture: 100000 Rotor particles, scale 1, seed 1.
    const std::unique_ptr<CParticleSystem> pEngine = engineRun(QSize(96, 64), 3, 1, 100000, 1, 3);
    QVERIFY(QImage::fromData(aImage[0], "PNG").convertToFormat(QImage::Format_ARGB32) ==
            *pEngine->getImage());
    QCOMPARE(readFile(cWith.settingsPath()), cSettings);
    QVERIFY(!QFile::exists(cWithout.settingsPath()));
}

// The environment comes from environmentWithoutDisplay(). A readable picture of the right size is
// enough here; its content is compared in imageAndStateMatchTheEngine().
void TestRender::needsNoDisplay()
{
    // Whatever platform the environment asks for, the tool takes offscreen.
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    const QString sOut = cDir.filePath(QStringLiteral("still.png"));
    const CResult cResult = runTool({"--size", "64x48", "--particles", "100", "--frames", "2", "--out", sOut},
                                    QStringLiteral(QUELMAR_RENDER), environmentWithoutDisplay());
    QCOMPARE(cResult.iExit, 0);
    QCOMPARE(QImage(sOut).size(), QSize(64, 48));
}

QTEST_MAIN(TestRender)
#include "tst_render.moc"
