// SPDX-License-Identifier: GPL-3.0-or-later
// The screen-saver options: which lines keep the Windows dispatch, which run
// the hack and with what, and which are refused.

#include "ccommandline.h"

#include <QtTest>

using EAction = CCommandLine::EAction;
using EBranch = CCommandLine::EBranch;
// Checks how CCommandLine reads a command line: parse() sorts it into Windows dispatch, hack,
// help, version or error, and the getters then hand out what it found. All tests but
// longArgumentsCut() come in pairs, a _data method that fills a table and a test that runs once
// for each row. XSCREENSAVER_WINDOW belongs to the whole process, so a test whose result depends
// on it sets or clears it before parsing. The enums are registered as metatypes because a table
// column needs a type that Qt's metatype system knows.
Q_DECLARE_METATYPE(EAction)
Q_DECLARE_METATYPE(EBranch)

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void action_data();
    void action();
    void values_data();
    void values();
    void saverLine_data();
    void saverLine();
    void windowsForms_data();
    void windowsForms();
    void previewHost_data();
    void previewHost();
    void windowIds_data();
    void windowIds();
    void longArgumentsCut();
    void environmentWindow_data();
    void environmentWindow();
};

// A row holds the words after the program name and the action they must lead to. The rows go from
// lines without an option of ours, over those that run or print something, to those that are
// refused.
void TestCommandLine::action_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<EAction>("action");
    // No option of ours: the Windows dispatch decides, whatever the rest.
    QTest::newRow("nothing") << QStringList() << EAction::Windows;
    QTest::newRow("/s") << QStringList{"/s"} << EAction::Windows;
    QTest::newRow("/p id") << QStringList{"/p", "1234"} << EAction::Windows;
    QTest::newRow("/c:1234") << QStringList{"/c:1234"} << EAction::Windows;
    QTest::newRow("-s") << QStringList{"-s"} << EAction::Windows;
    // Names must match whole, so --rooted is not taken for --root. An unknown word alone is no
    // error either: it becomes one only beside an option of ours, as --speed does below.
    QTest::newRow("--rooted") << QStringList{"--rooted"} << EAction::Windows;
    QTest::newRow("root without dash") << QStringList{"root"} << EAction::Windows;
    // Ours anywhere on the line.
    QTest::newRow("--root") << QStringList{"--root"} << EAction::Hack;
    QTest::newRow("-root") << QStringList{"-root"} << EAction::Hack;
    // The Qt option and its value are passed over, unlike the unknown --speed below.
    QTest::newRow("Qt option first") << QStringList{"-platform", "xcb", "-root"} << EAction::Hack;
    QTest::newRow("--help") << QStringList{"--help"} << EAction::Help;
    // --root alone would start the hack; a request for help wins over it although it comes later.
    QTest::newRow("-help after others") << QStringList{"--root", "-help"} << EAction::Help;
    QTest::newRow("--version") << QStringList{"--version"} << EAction::Version;
    // After /s the settings' options, for that run.
    QTest::newRow("--help with /s") << QStringList{"/s", "--help"} << EAction::Help;
    // The action stays Windows, since /s still decides what runs. The setting is kept for over(),
    // which saverLine() checks.
    QTest::newRow("/s --monitors span") << QStringList{"/s", "--monitors", "span"} << EAction::Windows;
    QTest::newRow("-S -particles=9") << QStringList{"-S", "-particles=9"} << EAction::Windows;
    // /s and --root each name a way to run, and the two cannot be joined.
    QTest::newRow("/s --root") << QStringList{"/s", "--root"} << EAction::Error;
    QTest::newRow("/s --monitors bad") << QStringList{"/s", "--monitors", "spread"} << EAction::Error;
    // Settings may follow /s but not /p, even though the window id itself is fine.
    QTest::newRow("/p with --monitors") << QStringList{"/p", "12", "--monitors", "span"} << EAction::Error;
    QTest::newRow("unknown beside ours") << QStringList{"--root", "--speed", "3"} << EAction::Error;
    QTest::newRow("value left out") << QStringList{"--window-id"} << EAction::Error;
    QTest::newRow("value on a flag") << QStringList{"--root=1"} << EAction::Error;
    // One dash or two makes the same option, so this line gives --root twice.
    QTest::newRow("twice in two forms") << QStringList{"--root", "-root"} << EAction::Error;
    // A setting says how to draw but not where: with no --root, --window-id or /s the line is
    // refused.
    QTest::newRow("settings, no window") << QStringList{"--mode", "ring"} << EAction::Error;
    QTest::newRow("on battery, no window") << QStringList{"--on-battery", "black"} << EAction::Error;
}

void TestCommandLine::action()
{
    QFETCH(QStringList, arguments);
    QFETCH(EAction, action);
    // --root looks at this variable, so a bad value inherited from the shell would turn the --root
    // rows into errors.
    qunsetenv("XSCREENSAVER_WINDOW");
    CCommandLine cLine;
    // The first word is the program's name, as in argv, and is not read as an option.
    QCOMPARE(cLine.parse(QStringList{"quelmar"} + arguments), action);
    // This holds both ways: an error must come with a text, and any other action must leave the
    // text empty.
    QCOMPARE(cLine.error().isEmpty(), action != EAction::Error);
}

// The rows try the limits from both sides, such as 10000000 particles against 10000001 and scale
// 11 against 12. Where particles is -2 the line is refused and the test does not look at the other
// columns.
void TestCommandLine::values_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("particles"); // -1: not given
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("fps");
    QTest::addColumn<int>("onBattery"); // -1: not given
    QTest::newRow("none") << QStringList() << -1 << -1 << -1 << false << -1;
    QTest::newRow("lowest") << QStringList{"--particles", "1", "--mode", "0", "--scale", "0"} << 1 << 0 << 0
                            << false << -1;
    QTest::newRow("highest") << QStringList{"--particles", "10000000", "--mode", "3", "--scale", "11"}
                             << 10000000 << 3 << 11 << false << -1;
    // Names and numbers lead to the same values: "RoToR" gives mode 3, just as "--mode 3" does in
    // the row before.
    QTest::newRow("names, any case") << QStringList{"--mode", "RoToR", "--scale", "temperature"} << -1 << 3
                                     << 9 << false << -1;
    QTest::newRow("first and last names")
        << QStringList{"--mode", "dragon", "--scale", "Waves"} << -1 << 0 << 11 << false << -1;
    QTest::newRow("= and one dash") << QStringList{"-particles=250", "--mode=fountain", "-scale=BLUE", "-fps"}
                                    << 250 << 1 << 0 << true << -1;
    // 0 is a value that was given, not a missing one, so over() must put it in place of the file's
    // 7.
    QTest::newRow("0 particles") << QStringList{"--particles", "0"} << 0 << -1 << -1 << false << -1;
    QTest::newRow("too many") << QStringList{"--particles", "10000001"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("sign") << QStringList{"--particles", "-5"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("fraction") << QStringList{"--particles", "1.5"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("mode 4") << QStringList{"--mode", "4"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("mode empty") << QStringList{"--mode", ""} << -2 << -1 << -1 << false << -1;
    QTest::newRow("scale 12") << QStringList{"--scale", "12"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("on battery black") << QStringList{"--on-battery", "black"} << -1 << -1 << -1 << false << 1;
    QTest::newRow("on battery, any case, with =")
        << QStringList{"-on-battery=ANIMATE", "--mode", "ring"} << -1 << 2 << -1 << false << 0;
    QTest::newRow("on battery 1") << QStringList{"--on-battery", "1"} << -1 << -1 << -1 << false << 1;
    QTest::newRow("on battery 2") << QStringList{"--on-battery", "2"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("on battery sleep")
        << QStringList{"--on-battery", "sleep"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("on battery empty") << QStringList{"--on-battery", ""} << -2 << -1 << -1 << false << -1;
    // Names cannot be shortened, even where only one would fit.
    QTest::newRow("on battery by half a name")
        << QStringList{"--on-battery", "bla"} << -2 << -1 << -1 << false << -1;
    QTest::newRow("scale by half a name") << QStringList{"--scale", "temp"} << -2 << -1 << -1 << false << -1;
}

// particles -2: the line is refused.
void TestCommandLine::values()
{
    QFETCH(QStringList, options);
    QFETCH(int, particles);
    QFETCH(int, mode);
    QFETCH(int, scale);
    QFETCH(bool, fps);
    QFETCH(int, onBattery);
    CCommandLine cLine;
    // Settings are refused without a window, so the test adds one to each row.
    const EAction eAction = cLine.parse(QStringList{"quelmar", "--window-id", "0x200001"} + options);
    if (particles == -2) {
        QCOMPARE(eAction, EAction::Error);
        // In a refused row the bad option comes first, and the message has to name it as it was
        // written, dashes included.
        QVERIFY(cLine.error().contains(options.first()));
        return;
    }
    QCOMPARE(eAction, EAction::Hack);
    QCOMPARE(cLine.window(), platform::NativeHandle(0x200001u));
    QCOMPARE(cLine.grammar().particles(), particles);
    QCOMPARE(cLine.grammar().mode(), mode);
    QCOMPARE(cLine.grammar().scale(), scale);
    QCOMPARE(cLine.fps(), fps);
    QCOMPARE(cLine.onBattery(), onBattery);
    // Over the file's values, only what the line gives.
    const COptionTable::CValues cFile{7, 1, 2, COptionTable::OnBatteryBlack};
    // The row "names, any case" gives mode 3 and scale 9 but no particles and no battery choice.
    // Over the file's 7, 1, 2 and black it yields 7, 3, 9 and black.
    const COptionTable::CValues cOver = cLine.over(cFile);
    // A negative number means not given, so the test is for below 0 and not for 0 itself.
    QCOMPARE(cOver.m_iParticle, particles < 0 ? 7 : particles);
    QCOMPARE(cOver.m_iMode, mode < 0 ? 1 : mode);
    QCOMPARE(cOver.m_iScale, scale < 0 ? 2 : scale);
    QCOMPARE(cOver.m_iOnBattery, onBattery < 0 ? int(COptionTable::OnBatteryBlack) : onBattery);
}

// With /s alone the file's values must come through untouched: 3 for main, and 7 particles. The
// other rows replace one or both of them.
void TestCommandLine::saverLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("monitors");  // over a file's "main"
    QTest::addColumn<int>("particles"); // over a file's 7
    QTest::newRow("/s alone") << QStringList{"/s"} << 3 << 7;
    QTest::newRow("span") << QStringList{"/s", "--monitors", "span"} << 2 << 7;
    // The monitors value can be a number as well as a name: 1 is taken as it stands, while "span"
    // becomes 2 and "EACH" becomes 0.
    QTest::newRow("any case, a number, one dash")
        << QStringList{"-S", "-monitors=1", "-particles", "9"} << 1 << 9;
    QTest::newRow("each by name") << QStringList{"/S", "--monitors", "EACH"} << 0 << 7;
}

void TestCommandLine::saverLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, monitors);
    QFETCH(int, particles);
    CCommandLine cLine;
    // Options behind /s do not change the action. They show only in over(), so both the branch and
    // the merged values are checked.
    QCOMPARE(cLine.parse(QStringList{"quelmar"} + arguments), EAction::Windows);
    QCOMPARE(cLine.branch(), CCommandLine::EBranch::Saver);
    COptionTable::CValues cFile = COptionTable::Defaults;
    cFile.m_iParticle = 7;
    cFile.m_iMonitors = COptionTable::MonitorsMain;
    const COptionTable::CValues cOver = cLine.over(cFile);
    QCOMPARE(cOver.m_iMonitors, monitors);
    QCOMPARE(cOver.m_iParticle, particles);
}

// Only a lone /s or -s starts the saver and only /p or -p the preview, in either case of the
// letter. All other forms here, known or not, end in the dialog.
void TestCommandLine::windowsForms_data()
{
    // The forms Windows' own screen savers take, in any case; Qt's options
    // before them do not count as the first word.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<EBranch>("branch");
    QTest::addColumn<QString>("host"); // null: none given
    // A null string. Qt's == holds null and empty strings to be equal, so the test has to ask
    // isNull() to tell them apart.
    const QString sNone;
    QTest::newRow("nothing") << QStringList() << EBranch::Dialog << sNone;
    QTest::newRow("/s") << QStringList{"/s"} << EBranch::Saver << sNone;
    QTest::newRow("-S") << QStringList{"-S"} << EBranch::Saver << sNone;
    QTest::newRow("/p ID") << QStringList{"/p", "1234"} << EBranch::Preview << QStringLiteral("1234");
    QTest::newRow("-P ID") << QStringList{"-P", "1234"} << EBranch::Preview << QStringLiteral("1234");
    QTest::newRow("/p:ID") << QStringList{"/p:1234"} << EBranch::Preview << QStringLiteral("1234");
    QTest::newRow("-P:ID") << QStringList{"-P:0x4d2"} << EBranch::Preview << QStringLiteral("0x4d2");
    // The colon means that a host was given, though an empty one. In the next row there is no
    // colon and no further word, so the host stays null.
    QTest::newRow("/p:") << QStringList{"/p:"} << EBranch::Preview << QStringLiteral("");
    QTest::newRow("/p alone") << QStringList{"/p"} << EBranch::Preview << sNone;
    QTest::newRow("Qt option first") << QStringList{"-platform", "xcb", "-p", "7"} << EBranch::Preview
                                     << QStringLiteral("7");
    QTest::newRow("-c") << QStringList{"-c"} << EBranch::Dialog << sNone;
    // /c may carry an id, but the dialog row expects no host from it.
    QTest::newRow("/C:ID") << QStringList{"/C:1234"} << EBranch::Dialog << sNone;
    // /s takes nothing after it: with ":1" added it no longer starts the saver.
    QTest::newRow("/s:1") << QStringList{"/s:1"} << EBranch::Dialog << sNone;
    QTest::newRow("s") << QStringList{"s"} << EBranch::Dialog << sNone;
    // Two dashes are not one of the Windows forms, so this is not -s.
    QTest::newRow("--s") << QStringList{"--s"} << EBranch::Dialog << sNone;
    QTest::newRow("/sp") << QStringList{"/sp"} << EBranch::Dialog << sNone;
    QTest::newRow("/a") << QStringList{"/a"} << EBranch::Dialog << sNone;
}

void TestCommandLine::windowsForms()
{
    QFETCH(QStringList, arguments);
    QFETCH(EBranch, branch);
    QFETCH(QString, host);
    CCommandLine cLine;
    QCOMPARE(cLine.parse(QStringList{"quelmar"} + arguments), EAction::Windows);
    QCOMPARE(cLine.branch(), branch);
    // This comparison separates "/p:" from "/p"; the one of host() below could not, since null
    // equals empty there.
    QCOMPARE(cLine.hostGiven(), !host.isNull());
    if (!host.isNull())
        QCOMPARE(cLine.host(), host);
}

// The window column doubles as the verdict: 0 is never a valid id, so it can stand for a refused
// host.
void TestCommandLine::previewHost_data()
{
    // The preview's host as given, and what is said of a bad one: the words
    // as they were written.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<quint32>("window"); // 0: refused
    QTest::addColumn<QString>("error");
    QTest::newRow("/p ID") << QStringList{"/p", "1234"} << 1234u << QString();
    QTest::newRow("-P:ID") << QStringList{"-P:0x4d2"} << 0x4d2u << QString();
    // The blank sits inside the same argument and is trimmed before the number is read.
    QTest::newRow("/p: ID, one word") << QStringList{"/p: 1234"} << 1234u << QString();
    QTest::newRow("/p alone") << QStringList{"/p"} << 0u
                              << QStringLiteral("/p needs the id of the host window");
    QTest::newRow("-P alone") << QStringList{"-P"} << 0u
                              << QStringLiteral("-P needs the id of the host window");
    QTest::newRow("/p: alone") << QStringList{"/p:"} << 0u
                               << QStringLiteral("/p: needs the id of the host window");
    // After a colon the next word is not taken as the id, even if it would be a good one. The
    // message quotes both words and shows the two accepted forms.
    QTest::newRow("/p: then an id") << QStringList{"/p:", "123"} << 0u
                                    << QStringLiteral(
                                           "/p: 123: no window id after the colon (/p:ID, or /p ID)");
    QTest::newRow("/P: then text") << QStringList{"/P:", "host"} << 0u
                                   << QStringLiteral(
                                          "/P: host: no window id after the colon (/p:ID, or /p ID)");
    QTest::newRow("/p text") << QStringList{"/p", "host"} << 0u
                             << QStringLiteral("/p host: not a window id (decimal or 0x hexadecimal)");
    QTest::newRow("/p:text") << QStringList{"/p:host"} << 0u
                             << QStringLiteral("/p:host: not a window id (decimal or 0x hexadecimal)");
    // An empty word is shown as a pair of quotes; otherwise the message would look like the one
    // for /p alone.
    QTest::newRow("/p empty word") << QStringList{"/p", ""} << 0u
                                   << QStringLiteral("/p \"\": not a window id (decimal or 0x hexadecimal)");
    // 0 is written like a number but is not a window, so it gets the same message as plain text.
    QTest::newRow("/p 0") << QStringList{"/p", "0"} << 0u
                          << QStringLiteral("/p 0: not a window id (decimal or 0x hexadecimal)");
}

void TestCommandLine::previewHost()
{
    QFETCH(QStringList, arguments);
    QFETCH(quint32, window);
    QFETCH(QString, error);
    CCommandLine cLine;
    // A bad host is no error for parse(): the action is still Windows and the branch still
    // Preview. The fault comes out only when previewHost() is asked for the window.
    QCOMPARE(cLine.parse(QStringList{"quelmar"} + arguments), EAction::Windows);
    QCOMPARE(cLine.branch(), EBranch::Preview);
    platform::NativeHandle iWindow = 0;
    QString sError;
    QCOMPARE(cLine.previewHost(iWindow, sError), window != 0);
    QCOMPARE(sError, error);
    // The window is compared only on success; the test asks nothing of it after a refusal.
    if (window != 0)
        QCOMPARE(iWindow, platform::NativeHandle(window));
}

void TestCommandLine::windowIds_data()
{
    // One grammar for /p, --window-id and XSCREENSAVER_WINDOW.
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("window"); // 0: refused
    QTest::newRow("decimal") << QStringLiteral("2097153") << 2097153u;
    QTest::newRow("leading zeros") << QStringLiteral("0012") << 12u;
    QTest::newRow("hex") << QStringLiteral("0x200001") << 0x200001u;
    QTest::newRow("HEX") << QStringLiteral("0X20000A") << 0x20000Au;
    QTest::newRow("spaces around") << QStringLiteral(" \t0x1293 ") << 0x1293u;
    QTest::newRow("plus") << QStringLiteral("+5") << 5u;
    // A negative number is kept as its 32-bit pattern: 4294967296 - 5 = 4294967291, which is
    // 0xFFFFFFFB.
    QTest::newRow("negative: a signed handle") << QStringLiteral("-5") << 0xFFFFFFFBu;
    QTest::newRow("lowest signed") << QStringLiteral("-2147483648") << 0x80000000u;
    QTest::newRow("smallest") << QStringLiteral("1") << 1u;
    QTest::newRow("highest signed") << QStringLiteral("0x7fffffff") << 0x7FFFFFFFu;
    // This does not fit a signed 32-bit number but does fit an unsigned one, and gives the same
    // handle as -2147483648 above.
    QTest::newRow("past signed, decimal") << QStringLiteral("2147483648") << 0x80000000u;
    // One below the lowest signed value: refused, not wrapped round to 0x7FFFFFFF.
    QTest::newRow("below signed") << QStringLiteral("-2147483649") << 0u;
    QTest::newRow("largest") << QStringLiteral("0xffffffff") << 0xFFFFFFFFu;
    QTest::newRow("largest decimal") << QStringLiteral("4294967295") << 0xFFFFFFFFu;
    // 4294967296 is 2 to the power of 32, the first value that no longer fits. Cut to 32 bits it
    // would be 0.
    QTest::newRow("beyond 32 bits") << QStringLiteral("4294967296") << 0u;
    QTest::newRow("nine hex digits") << QStringLiteral("0x100000000") << 0u;
    QTest::newRow("zero") << QStringLiteral("0") << 0u;
    QTest::newRow("minus zero") << QStringLiteral("-0") << 0u;
    QTest::newRow("hex zero") << QStringLiteral("0x0") << 0u;
    QTest::newRow("bare 0x") << QStringLiteral("0x") << 0u;
    // A sign goes with decimal only; the bits of a handle can be written in hex directly.
    QTest::newRow("signed hex") << QStringLiteral("-0x5") << 0u;
    QTest::newRow("space inside") << QStringLiteral("12 34") << 0u;
    QTest::newRow("space after sign") << QStringLiteral("+ 5") << 0u;
    // Without 0x the text counts as decimal, and the "a" ends the number early.
    QTest::newRow("hex without 0x") << QStringLiteral("20000a") << 0u;
    QTest::newRow("exponent") << QStringLiteral("1e3") << 0u;
    QTest::newRow("empty") << QString() << 0u;
}

void TestCommandLine::windowIds()
{
    QFETCH(QString, text);
    QFETCH(quint32, window);
    platform::NativeHandle iWindow = 0;
    // The return value is the verdict, so rows with window 0 must give false.
    QCOMPARE(CCommandLine::parseWindow(text, iWindow), window != 0);
    // On X11 the handle is the id, unsigned: never sign-extended.
    if (window != 0)
        QCOMPARE(iWindow, platform::NativeHandle(window));
}

// Error texts quote what the user typed, so they must stay short and printable whatever was typed.
void TestCommandLine::longArgumentsCut()
{
    // A pasted file as an argument: the message names it in a few words.
    const QString sLong(100000, QLatin1Char('7'));
    qunsetenv("XSCREENSAVER_WINDOW");
    // The long text stands in three places: as a window id, as the value of a setting, and as the
    // name of an unknown option.
    for (const QStringList& vLine :
         {QStringList{"quelmar", "--window-id", sLong}, QStringList{"quelmar", "--root", "--mode", sLong},
          QStringList{"quelmar", "--root", "-" + sLong}}) {
        CCommandLine cLine;
        QCOMPARE(cLine.parse(vLine), EAction::Error);
        QVERIFY2(cLine.error().size() < 200, qPrintable(cLine.error().left(300)));
        // The message gives the full length of what it cuts. The dash in front of the unknown
        // option makes that argument 100001 characters long.
        QVERIFY2(cLine.error().contains(QStringLiteral("(100001 characters)")) ||
                     cLine.error().contains(QStringLiteral("(100000 characters)")),
                 qPrintable(cLine.error()));
    }
    // A control character would reach the terminal as it is.
    CCommandLine cLine;
    QCOMPARE(cLine.parse({"quelmar", "--window-id", "1\x1b[2J"}), EAction::Error);
    // The escape character is replaced by "?", while the printable characters after it stay.
    QVERIFY2(cLine.error().contains(QStringLiteral("1?[2J")), qPrintable(cLine.error()));
}

void TestCommandLine::environmentWindow_data()
{
    QTest::addColumn<QByteArray>("variable"); // null: unset
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("window");
    // With --root and no variable the line is valid and window() is 0, which stands for the root
    // window.
    QTest::newRow("unset: the root window") << QByteArray() << true << 0u;
    QTest::newRow("decimal") << QByteArray("2097160") << true << 2097160u;
    QTest::newRow("hex") << QByteArray("0x200008") << true << 0x200008u;
    QTest::newRow("garbage") << QByteArray("window") << false << 0u;
    QTest::newRow("signed, with spaces") << QByteArray(" +77 ") << true << 77u;
}

void TestCommandLine::environmentWindow()
{
    QFETCH(QByteArray, variable);
    QFETCH(bool, valid);
    QFETCH(quint32, window);
    // An unset variable has to be removed; storing a null array would leave it set to an empty
    // text.
    if (variable.isNull())
        qunsetenv("XSCREENSAVER_WINDOW");
    else
        qputenv("XSCREENSAVER_WINDOW", variable);
    CCommandLine cLine;
    QCOMPARE(cLine.parse({"quelmar", "--root"}), valid ? EAction::Hack : EAction::Error);
    if (valid) {
        // root() stays true also when the variable names a window, so root() alone does not tell
        // where to draw.
        QVERIFY(cLine.root());
        QCOMPARE(cLine.window(), platform::NativeHandle(window));
    }
    // --window-id is not overridden by the variable, also beside --root
    // (a preview's addition to XScreenSaver's command line).
    for (const QStringList& vLine : {QStringList{"quelmar", "--window-id", "77"},
                                     QStringList{"quelmar", "--root", "--window-id", "77"}}) {
        CCommandLine cWindow;
        QCOMPARE(cWindow.parse(vLine), EAction::Hack);
        QCOMPARE(cWindow.window(), platform::NativeHandle(77u));
    }
    // The environment outlives the row, so the value is removed for whatever runs next in this
    // process.
    qunsetenv("XSCREENSAVER_WINDOW");
}

// The lines are handed to parse() as lists, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
