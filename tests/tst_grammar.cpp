// SPDX-License-Identifier: GPL-3.0-or-later
// One grammar for quelmar and quelmar-render: the same line of shared
// options, run through both programs, is taken by both or refused by both
// with the same one-line reason. Run without a display, an accepted hack
// line ends at the display check (status 3), where quelmar-render goes on
// to write its still (status 0).

#include "childprocess.h"
#include "programcopy.h"

#include <QtTest>

namespace {

// The defaults are what a failed run looks like: -1 equals none of the statuses the tests compare
// with (0, 2 and 3), so a crash or a timeout cannot pass for a verdict.
struct CRun
{
    int iExit = -1;
    QString sOut;
    QString sErr;
};

// Runs the program to its end and collects its output. The environment has to be set before
// start(), as a process takes it over when it is launched.
CRun run(const QString& _sProgram, const QStringList& _vArguments)
{
    CChildProcess cProcess;
    cProcess.setProcessEnvironment(environmentWithoutDisplay());
    cProcess.start(_sProgram, _vArguments);
    CRun cRun;
    // False from waitForFinished() covers a program that never started as well as one still
    // running after 60 seconds. The exit code means something only after a normal exit, so it is
    // read below this check.
    if (!cProcess.waitForFinished(60000) || cProcess.exitStatus() != QProcess::NormalExit)
        return cRun;
    cRun.iExit = cProcess.exitCode();
    cRun.sOut = QString::fromLocal8Bit(cProcess.readAllStandardOutput());
    cRun.sErr = QString::fromLocal8Bit(cProcess.readAllStandardError());
    return cRun;
}

// The reason without the program's name: "quelmar: --mode 4: ..." gives "--mode 4: ...".
QString reason(const QString& _sErr)
{
    // Fields count from 0 and the section runs to the end, so only the first ": " is cut away and
    // later ones stay in the reason. Text without ": " gives an empty string.
    return _sErr.section(QStringLiteral(": "), 1).trimmed();
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named with _data fills the table
// for its namesake, which then runs once per row.
class TestGrammar : public QObject
{
    Q_OBJECT

private slots:
    void sameVerdicts_data();
    void sameVerdicts();
    void helpAndVersion();
};

void TestGrammar::sameVerdicts_data()
{
    // The column names must match the QFETCH names, and their order the order in which row()
    // streams its values.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char* _pName, const QStringList& _vOptions, const bool& _bAccepted) {
        QTest::newRow(_pName) << _vOptions << _bAccepted;
    };
    row("nothing shared", {}, true);
    row("particles 1", {"--particles", "1"}, true);
    row("particles 10000000", {"--particles", "10000000"}, true);
    // Both ends of the range are taken, 0 and 10000000; the next row is the first count beyond it.
    row("particles 0", {"--particles", "0"}, true);
    row("particles 10000001", {"--particles", "10000001"}, false);
    row("particles -5", {"--particles", "-5"}, false);
    row("particles +5", {"--particles", "+5"}, false);
    row("particles 1.5", {"--particles", "1.5"}, false);
    row("particles 1e3", {"--particles", "1e3"}, false);
    row("particles many", {"--particles", "many"}, false);
    row("particles without value", {"--particles"}, false);
    row("mode 0", {"--mode", "0"}, true);
    row("mode 3", {"--mode", "3"}, true);
    // Names are matched without regard to case.
    row("mode RoToR", {"--mode", "RoToR"}, true);
    row("mode dragon", {"--mode", "dragon"}, true);
    row("mode 4", {"--mode", "4"}, false);
    row("mode 7", {"--mode", "7"}, false);
    row("mode -1", {"--mode", "-1"}, false);
    row("mode spiral", {"--mode", "spiral"}, false);
    row("mode empty", {"--mode", ""}, false);
    row("scale 0", {"--scale", "0"}, true);
    row("scale 11", {"--scale", "11"}, true);
    row("scale GREEN", {"--scale", "GREEN"}, true);
    row("scale 12", {"--scale", "12"}, false);
    row("scale -1", {"--scale", "-1"}, false);
    row("scale 0x1", {"--scale", "0x1"}, false);
    row("scale temp", {"--scale", "temp"}, false);
    row("--name=value", {"--particles=250", "--mode=fountain", "--scale=blue"}, true);
    row("one dash", {"-particles", "250", "-mode=ring", "-scale", "Waves"}, true);
    row("twice", {"--mode", "1", "--mode", "2"}, false);
    // One dash or two, with a space or "=", it is the same option, so this counts as given twice.
    row("twice in two forms", {"--mode", "1", "-mode=2"}, false);
    row("value on a flag", {"--help=1"}, false);
    row("unknown option", {"--speed", "3"}, false);
    row("stray word", {"extra"}, false);
    // A pasted file: named in a few words, in both.
    row("mode of 100 kB", {"--mode", QString(100000, QLatin1Char('x'))}, false);
    row("option of 100 kB", {"--" + QString(100000, QLatin1Char('x'))}, false);
}

void TestGrammar::sameVerdicts()
{
    QFETCH(QStringList, options);
    QFETCH(bool, accepted);
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    // The row's options come last, so a trailing "--particles" finds no later word to take as its
    // value.
    const CRun cHack = run(cCopy.path(), QStringList{"--window-id", "0x200001"} + options);
    const CRun cRender =
        run(QStringLiteral(QUELMAR_RENDER),
            QStringList{"--out", cCopy.dir() + "/still.png", "--size", "8x8", "--frames", "1"} + options);
    if (accepted) {
        // Status 3 rather than 2 shows that the whole line was taken before the display was
        // missed.
        QCOMPARE(cHack.iExit, 3);
        QVERIFY2(cHack.sErr.startsWith(QStringLiteral("quelmar: no display")), qPrintable(cHack.sErr));
        QVERIFY2(cRender.iExit == 0, qPrintable(cRender.sErr));
        return;
    }
    QCOMPARE(cHack.iExit, 2);
    QCOMPARE(cRender.iExit, 2);
    // The prefix together with a single newline leaves no room for a second message or a usage
    // text.
    QVERIFY2(cHack.sErr.startsWith(QStringLiteral("quelmar: ")) && cHack.sErr.count('\n') == 1,
             qPrintable(cHack.sErr));
    QVERIFY2(cRender.sErr.startsWith(QStringLiteral("quelmar-render: ")) && cRender.sErr.count('\n') == 1,
             qPrintable(cRender.sErr));
    QCOMPARE(reason(cHack.sErr), reason(cRender.sErr));
    // The 100 kB rows need this bound: a reason quoting the word in full would fail it. The
    // failure message is cut as well.
    QVERIFY2(cHack.sErr.size() < 300, qPrintable(cHack.sErr.left(400)));
    // The reason names what was wrong (its start, for a long word).
    if (!options.isEmpty())
        QVERIFY2(reason(cHack.sErr).contains(options.first().section('=', 0, 0).left(40)),
                 qPrintable(cHack.sErr));
}

void TestGrammar::helpAndVersion()
{
    CProgramCopy cCopy;
    QVERIFY(cCopy.isValid());
    const CRun cHackHelp = run(cCopy.path(), {"-h"});
    const CRun cRenderHelp = run(QStringLiteral(QUELMAR_RENDER), {"-h"});
    QCOMPARE(cHackHelp.iExit, 0);
    QCOMPARE(cRenderHelp.iExit, 0);
    // The shared options' lines, word for word, in both; the render tool's
    // with its defaults.
    for (const char* pOption : {"--particles N", "--mode MODE", "--scale SCALE", "-h, --help", "--version"}) {
        // Gives the first line that starts with two spaces and the option, without its tail from "
        // (default" on, so that a line with a default equals the one without. No match gives an
        // empty string.
        const auto line = [&](const QString& _sText) {
            for (const QString& sLine : _sText.split('\n'))
                if (sLine.startsWith(QStringLiteral("  ") + QLatin1String(pOption)))
                    return sLine.section(QStringLiteral(" (default"), 0, 0);
            return QString();
        };
        // Without this, an option missing from both helps would compare equal, empty with empty.
        QVERIFY2(!line(cHackHelp.sOut).isEmpty(), pOption);
        QCOMPARE(line(cHackHelp.sOut), line(cRenderHelp.sOut));
    }
    QVERIFY(cHackHelp.sOut.contains(QStringLiteral("dragon, fountain, ring, rotor (or 0 to 3)")));

    const CRun cHackVersion = run(cCopy.path(), {"--version"});
    const CRun cRenderVersion = run(QStringLiteral(QUELMAR_RENDER), {"--version"});
    QCOMPARE(cHackVersion.iExit, 0);
    QCOMPARE(cRenderVersion.iExit, 0);
    // The literals are joined at compile time, so QUELMAR_VERSION must be a quoted string.
    QCOMPARE(cHackVersion.sOut, QStringLiteral("quelmar " QUELMAR_VERSION "\n"));
    QCOMPARE(cRenderVersion.sOut, QStringLiteral("quelmar-render " QUELMAR_VERSION "\n"));
}

// A guiless main creates a QCoreApplication, so the test itself needs no display either.
QTEST_GUILESS_MAIN(TestGrammar)
#include "tst_grammar.moc"
