// SPDX-License-Identifier: GPL-3.0-or-later
// The preview ("/p <id>") against a real X server: embedded in a host window,
// animating, and ending for each of its reasons, cleanly; the host stand-in
// quelmar-host driving it; bad handles refused before anything is written.

#include "xserver.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/types.h>
#include <xcb/xcb.h>

namespace {

// A connection of the test's own to its X server: makes and destroys host
// windows and reads the window tree.
class CXClient
{
public:
    explicit CXClient(const QString& _sDisplay) : m_pConnection(xcb_connect(qPrintable(_sDisplay), nullptr))
    {
        if (xcb_connection_has_error(m_pConnection) == 0)
            m_pScreen = xcb_setup_roots_iterator(xcb_get_setup(m_pConnection)).data;
    }
    ~CXClient() { disconnect(); }
    CXClient(const CXClient&) = delete;
    CXClient& operator=(const CXClient&) = delete;

    bool isValid() const { return m_pScreen != nullptr; }

    // A mapped white window of the given client size on the root window.
    xcb_window_t createWindow(const QRect& _cGeometry, const int& _iBorder = 0)
    {
        const xcb_window_t iWindow = xcb_generate_id(m_pConnection);
        const uint32_t iWhite = m_pScreen->white_pixel;
        xcb_create_window(m_pConnection, XCB_COPY_FROM_PARENT, iWindow, m_pScreen->root,
                          static_cast<int16_t>(_cGeometry.x()), static_cast<int16_t>(_cGeometry.y()),
                          static_cast<uint16_t>(_cGeometry.width()),
                          static_cast<uint16_t>(_cGeometry.height()), static_cast<uint16_t>(_iBorder),
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_pScreen->root_visual, XCB_CW_BACK_PIXEL, &iWhite);
        xcb_map_window(m_pConnection, iWindow);
        sync();
        return iWindow;
    }

    xcb_pixmap_t createPixmap()
    {
        const xcb_pixmap_t iPixmap = xcb_generate_id(m_pConnection);
        xcb_create_pixmap(m_pConnection, m_pScreen->root_depth, iPixmap, m_pScreen->root, 16, 16);
        sync();
        return iPixmap;
    }

    void destroyWindow(const xcb_window_t& _iWindow)
    {
        xcb_destroy_window(m_pConnection, _iWindow);
        sync();
    }

    // What a window manager sends when the user closes a window.
    void sendDeleteWindow(const xcb_window_t& _iWindow)
    {
        xcb_client_message_event_t cEvent = {};
        cEvent.response_type = XCB_CLIENT_MESSAGE;
        cEvent.format = 32;
        cEvent.window = _iWindow;
        cEvent.type = atom("WM_PROTOCOLS");
        cEvent.data.data32[0] = atom("WM_DELETE_WINDOW");
        cEvent.data.data32[1] = XCB_CURRENT_TIME;
        // No event mask: the event goes to the client that made the window.
        xcb_send_event(m_pConnection, 0, _iWindow, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&cEvent));
        sync();
    }

    // The children of _iWindow, bottom to top; empty when it does not exist.
    QVector<xcb_window_t> children(const xcb_window_t& _iWindow)
    {
        QVector<xcb_window_t> vChildren;
        xcb_query_tree_reply_t* pReply =
            xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, _iWindow), nullptr);
        if (pReply) {
            const xcb_window_t* pChildren = xcb_query_tree_children(pReply);
            for (int i = 0; i < xcb_query_tree_children_length(pReply); ++i)
                vChildren.append(pChildren[i]);
        }
        std::free(pReply);
        return vChildren;
    }

    xcb_window_t root() const { return m_pScreen->root; }

    // 0 when the window does not exist.
    xcb_window_t parent(const xcb_window_t& _iWindow)
    {
        xcb_query_tree_reply_t* pReply =
            xcb_query_tree_reply(m_pConnection, xcb_query_tree(m_pConnection, _iWindow), nullptr);
        const xcb_window_t iParent = pReply ? pReply->parent : 0;
        std::free(pReply);
        return iParent;
    }

    // Position in the parent and size inside the border; null when gone.
    QRect geometry(const xcb_window_t& _iWindow)
    {
        xcb_get_geometry_reply_t* pReply =
            xcb_get_geometry_reply(m_pConnection, xcb_get_geometry(m_pConnection, _iWindow), nullptr);
        const QRect cRect = pReply ? QRect(pReply->x, pReply->y, pReply->width, pReply->height) : QRect();
        std::free(pReply);
        return cRect;
    }

    bool isViewable(const xcb_window_t& _iWindow)
    {
        xcb_get_window_attributes_reply_t* pReply = xcb_get_window_attributes_reply(
            m_pConnection, xcb_get_window_attributes(m_pConnection, _iWindow), nullptr);
        const bool bViewable = pReply && pReply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(pReply);
        return bViewable;
    }

    // The process that made the window, from _NET_WM_PID; 0 when unknown.
    qint64 pid(const xcb_window_t& _iWindow)
    {
        xcb_get_property_reply_t* pReply = xcb_get_property_reply(
            m_pConnection,
            xcb_get_property(m_pConnection, 0, _iWindow, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
            nullptr);
        qint64 iPid = 0;
        if (pReply && xcb_get_property_value_length(pReply) == 4)
            iPid = *static_cast<const uint32_t*>(xcb_get_property_value(pReply));
        std::free(pReply);
        return iPid;
    }

    // Ends the connection: the server destroys every window it made.
    void disconnect()
    {
        if (m_pConnection)
            xcb_disconnect(m_pConnection);
        m_pConnection = nullptr;
        m_pScreen = nullptr;
    }

private:
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_pConnection, xcb_get_input_focus(m_pConnection), nullptr));
    }

    xcb_atom_t atom(const char* _pName)
    {
        xcb_intern_atom_reply_t* pReply = xcb_intern_atom_reply(
            m_pConnection, xcb_intern_atom(m_pConnection, 0, static_cast<uint16_t>(qstrlen(_pName)), _pName),
            nullptr);
        const xcb_atom_t iAtom = pReply ? pReply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(pReply);
        return iAtom;
    }

    xcb_connection_t* m_pConnection;
    xcb_screen_t* m_pScreen = nullptr;
};

// A flag's value as the file holds it ("true", "false"; empty when absent).
// Read as text: the test's own settings object would cache the file.
QString flagText(const QString& _sFile, const QString& _sKey)
{
    QFile cFile(_sFile);
    if (!cFile.open(QIODevice::ReadOnly))
        return QString();
    const QRegularExpression cLine(QStringLiteral("^%1=(.*)$").arg(_sKey),
                                   QRegularExpression::MultilineOption);
    return cLine.match(QString::fromUtf8(cFile.readAll())).captured(1).trimmed();
}

void writeSettings(const QString& _sFile, const QVariantMap& _vValues)
{
    QSettings cSettings(_sFile, QSettings::IniFormat);
    for (auto it = _vValues.cbegin(); it != _vValues.cend(); ++it)
        cSettings.setValue(it.key(), it.value());
    cSettings.sync();
}

// Waits until _fDone() holds, at most _iMs milliseconds.
template <class TDone> bool waitFor(TDone _fDone, const int& _iMs = 10000)
{
    QDeadlineTimer cDeadline(_iMs);
    while (!_fDone()) {
        if (cDeadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

// The number of pixels that are neither black nor white (the host's colour).
int colouredPixels(const QImage& _cImage)
{
    int iCount = 0;
    for (int y = 0; y < _cImage.height(); ++y) {
        const QRgb* pLine = reinterpret_cast<const QRgb*>(_cImage.constScanLine(y));
        for (int x = 0; x < _cImage.width(); ++x) {
            const QRgb iPixel = pLine[x] & 0xFFFFFFu;
            iCount += iPixel != 0 && iPixel != 0xFFFFFFu;
        }
    }
    return iCount;
}

// The window's picture once particles show in it; null when they never do.
QImage drawnPicture(const CXServer& _cServer, const xcb_window_t& _iWindow)
{
    QImage cImage;
    waitFor([&] {
        cImage = _cServer.grab(QString::number(_iWindow));
        return colouredPixels(cImage) > 1000;
    });
    return colouredPixels(cImage) > 1000 ? cImage : QImage();
}

bool hasXError(const QByteArray& _cOutput)
{
    return _cOutput.contains("XCB error") || _cOutput.contains("X Error") ||
           _cOutput.contains("X11 connection broke");
}

// Enough particles to see, few enough for a busy machine.
const QVariantMap g_vLight = {
    {QStringLiteral("Particle"), 20000}, {QStringLiteral("Mode"), 3}, {QStringLiteral("Scale"), 1}};

// quelmar-host with its own copy of the program; the host's window, the id of
// its preview area and the lines it printed.
struct CHost
{
    QProcess* m_pProcess = nullptr;
    xcb_window_t m_iWindow = 0;
    xcb_window_t m_iArea = 0;
    QString m_sOutput;
};

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void embedsInHostAndAnimates();
    void frameAndPollTimersBothRun();
    void ends_data();
    void ends();
    void flagLeftTrueEndsAtFirstPoll_data();
    void flagLeftTrueEndsAtFirstPoll();
    void flagOfKilledProcessIsIgnored_data();
    void flagOfKilledProcessIsIgnored();
    void manyPreviewsEndAtOnce();
    void refusesBadHandle_data();
    void refusesBadHandle();
    void hostStandInRunsPreview();
    void hostStandInButtons_data();
    void hostStandInButtons();

private:
    static bool startHost(CXServer& _cServer, CXClient& _cClient, const CProgramCopy& _cProgram,
                          CHost& _cHost);
    static void readHost(CHost& _cHost);
    // The preview's window once it has been embedded in _iHost, or 0.
    static xcb_window_t waitEmbedded(CXClient& _cClient, const xcb_window_t& _iHost);
};

xcb_window_t TestPreview::waitEmbedded(CXClient& _cClient, const xcb_window_t& _iHost)
{
    xcb_window_t iChild = 0;
    waitFor([&] {
        const QVector<xcb_window_t> vChildren = _cClient.children(_iHost);
        if (vChildren.size() == 1 && _cClient.isViewable(vChildren.first()))
            iChild = vChildren.first();
        return iChild != 0;
    });
    return iChild;
}

void TestPreview::embedsInHostAndAnimates()
{
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());

    // A border, so that the client area differs from the outer size.
    const xcb_window_t iHost = cClient.createWindow(QRect(50, 40, 300, 200), 6);
    QProcess* pPreview = cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)});
    const xcb_window_t iChild = waitEmbedded(cClient, iHost);
    QVERIFY2(iChild != 0, "the preview never became a child of the host");
    QCOMPARE(cClient.pid(iChild), pPreview->processId());
    QCOMPARE(cClient.geometry(iChild), QRect(0, 0, 300, 200));

    // No settings file: the defaults animate, and the flag has made the file.
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("true"));
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("Particle")), QStringLiteral("100000"));

    const QImage cFirst = drawnPicture(cServer, iHost);
    QVERIFY2(!cFirst.isNull(), "no particles in the host");
    QCOMPARE(cFirst.size(), QSize(300, 200));
    QThread::msleep(200);
    QVERIFY2(cServer.grab(QString::number(iHost)) != cFirst, "the particles do not move");

    cClient.destroyWindow(iHost);
    QVERIFY(pPreview->waitForFinished(10000));
    QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pPreview->exitCode(), 0);
    QVERIFY2(!hasXError(pPreview->readAllStandardError()), "X errors after the host went");
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
}

// The frame widget's 40 ms timer and the preview's 1000 ms poll share the
// slot name slotTimer; each must reach its own.
void TestPreview::frameAndPollTimersBothRun()
{
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    writeSettings(cProgram.settingsPath(), g_vLight);

    const xcb_window_t iHost = cClient.createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)});
    QVERIFY(waitEmbedded(cClient, iHost) != 0);

    // Frames: three pictures, each different from the one before.
    QImage cLast = drawnPicture(cServer, iHost);
    QVERIFY2(!cLast.isNull(), "no particles in the host");
    for (int i = 0; i < 2; ++i) {
        QThread::msleep(200);
        const QImage cNext = cServer.grab(QString::number(iHost));
        QVERIFY2(cNext != cLast, "the frame timer does not step");
        cLast = cNext;
    }
    // The poll: "1F" set by another process ends the preview.
    QVERIFY2(!pPreview->waitForFinished(0), "the preview ended by itself");
    writeSettings(cProgram.settingsPath(), {{QStringLiteral("1F"), true}});
    QVERIFY2(pPreview->waitForFinished(10000), "the poll timer does not poll");
    QCOMPARE(pPreview->exitCode(), 0);
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
}

enum class EEnd
{
    Flag1F,
    Flag3F,
    HostDestroyed,
    HostClientGone,
    DeleteWindow,
    SigTerm,
    SigInt,
    SigHup,
};
Q_DECLARE_METATYPE(EEnd)

void TestPreview::ends_data()
{
    QTest::addColumn<EEnd>("eEnd");
    QTest::newRow("1F written") << EEnd::Flag1F;
    QTest::newRow("3F written") << EEnd::Flag3F;
    QTest::newRow("host window destroyed") << EEnd::HostDestroyed;
    QTest::newRow("host's client gone") << EEnd::HostClientGone;
    QTest::newRow("WM_DELETE_WINDOW to the preview") << EEnd::DeleteWindow;
    QTest::newRow("SIGTERM") << EEnd::SigTerm;
    QTest::newRow("SIGINT") << EEnd::SigInt;
    QTest::newRow("SIGHUP") << EEnd::SigHup;
}

void TestPreview::ends()
{
    QFETCH(EEnd, eEnd);
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    // The host of one row belongs to a connection that can go away on its own.
    CXClient cHostClient(cServer.display());
    QVERIFY(cHostClient.isValid());
    writeSettings(cProgram.settingsPath(), g_vLight);

    const xcb_window_t iHost = cHostClient.createWindow(QRect(10, 10, 240, 160));
    QProcess* pPreview = cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)});
    const xcb_window_t iChild = waitEmbedded(cClient, iHost);
    QVERIFY(iChild != 0);
    // Let it draw a few frames into the host first.
    QVERIFY2(!pPreview->waitForFinished(300), pPreview->readAllStandardError().constData());

    QElapsedTimer cClock;
    cClock.start();
    switch (eEnd) {
    case EEnd::Flag1F:
        writeSettings(cProgram.settingsPath(), {{QStringLiteral("1F"), true}});
        break;
    case EEnd::Flag3F:
        writeSettings(cProgram.settingsPath(), {{QStringLiteral("3F"), true}});
        break;
    case EEnd::HostDestroyed:
        cHostClient.destroyWindow(iHost);
        break;
    case EEnd::HostClientGone:
        cHostClient.disconnect();
        break;
    case EEnd::DeleteWindow:
        cClient.sendDeleteWindow(iChild);
        break;
    case EEnd::SigTerm:
        ::kill(static_cast<pid_t>(pPreview->processId()), SIGTERM);
        break;
    case EEnd::SigInt:
        ::kill(static_cast<pid_t>(pPreview->processId()), SIGINT);
        break;
    case EEnd::SigHup:
        ::kill(static_cast<pid_t>(pPreview->processId()), SIGHUP);
        break;
    }
    QVERIFY2(pPreview->waitForFinished(10000), "the preview goes on");
    qInfo("ended %lld ms after the cause", static_cast<long long>(cClock.elapsed()));
    QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pPreview->exitCode(), 0);
    const QByteArray cErrors = pPreview->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
    // The settings themselves are untouched.
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("Particle")), QStringLiteral("20000"));
}

void TestPreview::flagLeftTrueEndsAtFirstPoll_data()
{
    QTest::addColumn<QString>("sFlag");
    QTest::newRow("1F") << QStringLiteral("1F");
    QTest::newRow("3F") << QStringLiteral("3F");
}

void TestPreview::flagLeftTrueEndsAtFirstPoll()
{
    QFETCH(QString, sFlag);
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    // A flag that a crashed saver or dialog left behind.
    QVariantMap vSettings = g_vLight;
    vSettings.insert(sFlag, true);
    writeSettings(cProgram.settingsPath(), vSettings);

    const xcb_window_t iHost = cClient.createWindow(QRect(0, 0, 160, 120));
    QProcess* pPreview = cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)});
    QVERIFY2(pPreview->waitForFinished(15000), "the preview goes on");
    QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pPreview->exitCode(), 0);
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
    QCOMPARE(flagText(cProgram.settingsPath(), sFlag), QStringLiteral("true"));
}

void TestPreview::flagOfKilledProcessIsIgnored_data()
{
    QTest::addColumn<QStringList>("vArguments");
    QTest::addColumn<QString>("sFlag");
    QTest::newRow("saver") << QStringList{QStringLiteral("/s")} << QStringLiteral("1F");
    QTest::newRow("dialog") << QStringList() << QStringLiteral("3F");
}

// A saver or dialog killed with SIGKILL leaves its flag true, with a record
// of the process that set it; a preview started after it must not close.
void TestPreview::flagOfKilledProcessIsIgnored()
{
    QFETCH(QStringList, vArguments);
    QFETCH(QString, sFlag);
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    writeSettings(cProgram.settingsPath(), g_vLight);

    QProcess* pKilled = cServer.start(cProgram.path(), vArguments);
    QVERIFY2(
        waitFor([&] { return flagText(cProgram.settingsPath(), sFlag) == QLatin1String("true"); }, 20000),
        pKilled->readAllStandardError().constData());
    const qint64 iKilled = pKilled->processId();
    pKilled->kill();
    QVERIFY(pKilled->waitForFinished(10000));
    QCOMPARE(flagText(cProgram.settingsPath(), sFlag), QStringLiteral("true"));
    QCOMPARE(flagText(cProgram.settingsPath(), sFlag + QStringLiteral(".pid")), QString::number(iKilled));

    const xcb_window_t iHost = cClient.createWindow(QRect(0, 0, 200, 150));
    QProcess* pPreview = cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)});
    QVERIFY(waitEmbedded(cClient, iHost) != 0);
    // Three polls at least.
    QVERIFY2(!pPreview->waitForFinished(3000), "the preview closed on the flag of a killed process");
    QVERIFY2(!drawnPicture(cServer, iHost).isNull(), "no particles in the host");

    // A flag of a live process still closes it.
    writeSettings(cProgram.settingsPath(), {{sFlag, true}, {sFlag + QStringLiteral(".pid"), 0}});
    QVERIFY2(pPreview->waitForFinished(10000), "the preview goes on");
    QCOMPARE(pPreview->exitCode(), 0);
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
}

// Many previews of one host end at once when it goes: each withdraws its
// flag under the settings file's lock, and none may wait long for it.
void TestPreview::manyPreviewsEndAtOnce()
{
    const int iCount = 30;
#ifdef __SANITIZE_ADDRESS__
    // An AddressSanitizer build spends a quarter of a second of CPU on each
    // process's end, and its leak check a second more: the leaks are checked
    // everywhere else, the lock is what this test is about.
    const int iLimitMs = 20000;
    const QByteArray cOptions = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", cOptions + ":detect_leaks=0");
    const auto cRestore = qScopeGuard([&] { qputenv("ASAN_OPTIONS", cOptions); });
#else
    const int iLimitMs = 10000;
#endif
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    // Few particles: the machine has its hands full with the processes.
    writeSettings(
        cProgram.settingsPath(),
        {{QStringLiteral("Particle"), 50}, {QStringLiteral("Mode"), 1}, {QStringLiteral("Scale"), 1}});
    const xcb_window_t iHost = cClient.createWindow(QRect(0, 0, 320, 240));
    QList<QProcess*> vPreviews;
    for (int i = 0; i < iCount; ++i)
        vPreviews.append(cServer.start(cProgram.path(), {QStringLiteral("/p"), QString::number(iHost)}));
    QVERIFY2(waitFor(
                 [&] {
                     int iViewable = 0;
                     for (const xcb_window_t iChild : cClient.children(iHost))
                         iViewable += cClient.isViewable(iChild) ? 1 : 0;
                     return iViewable == iCount;
                 },
                 120000),
             qPrintable(QString::number(cClient.children(iHost).size())));
    QThread::msleep(1500);
    for (QProcess* pPreview : vPreviews)
        QVERIFY2(!pPreview->waitForFinished(0),
                 qPrintable(QStringLiteral("a preview ended with %1: %2")
                                .arg(pPreview->exitCode())
                                .arg(QString::fromLocal8Bit(pPreview->readAllStandardError()))));

    QElapsedTimer cClock;
    cClock.start();
    cClient.destroyWindow(iHost);
    const auto running = [&] {
        return std::count_if(vPreviews.cbegin(), vPreviews.cend(), [](QProcess* _pPreview) {
            return _pPreview->state() != QProcess::NotRunning && !_pPreview->waitForFinished(0);
        });
    };
    QVERIFY2(waitFor([&] { return running() == 0; }, iLimitMs),
             qPrintable(QStringLiteral("%1 previews still run after %2 ms").arg(running()).arg(iLimitMs)));
    qInfo("%d previews ended within %lld ms", iCount, static_cast<long long>(cClock.elapsed()));
    for (QProcess* pPreview : vPreviews) {
        QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
        QCOMPARE(pPreview->exitCode(), 0);
    }
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("Particle")), QStringLiteral("50"));
}

void TestPreview::refusesBadHandle_data()
{
    QTest::addColumn<QStringList>("vArguments");
    QTest::newRow("/p alone") << QStringList{QStringLiteral("/p")};
    QTest::newRow("/P alone") << QStringList{QStringLiteral("/P")};
    QTest::newRow("0") << QStringList{QStringLiteral("/p"), QStringLiteral("0")};
    QTest::newRow("text") << QStringList{QStringLiteral("/p"), QStringLiteral("host")};
    QTest::newRow("empty") << QStringList{QStringLiteral("/p"), QString()};
    QTest::newRow("negative") << QStringList{QStringLiteral("/p"), QStringLiteral("-4194310")};
    QTest::newRow("beyond 32 bits") << QStringList{QStringLiteral("/p"), QStringLiteral("4294967297")};
    QTest::newRow("no window of that id") << QStringList{QStringLiteral("/p"), QStringLiteral("123456")};
    // Filled in below with the ids of things that are not (any more) windows.
    QTest::newRow("closed window") << QStringList{QStringLiteral("/p"), QStringLiteral("closed")};
    QTest::newRow("pixmap") << QStringList{QStringLiteral("/p"), QStringLiteral("pixmap")};
}

void TestPreview::refusesBadHandle()
{
    QFETCH(QStringList, vArguments);
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(320, 240)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    if (vArguments.value(1) == QLatin1String("closed")) {
        const xcb_window_t iWindow = cClient.createWindow(QRect(0, 0, 50, 50));
        cClient.destroyWindow(iWindow);
        vArguments[1] = QString::number(iWindow);
    } else if (vArguments.value(1) == QLatin1String("pixmap")) {
        vArguments[1] = QString::number(cClient.createPixmap());
    }

    QProcess* pPreview = cServer.start(cProgram.path(), vArguments);
    QVERIFY2(pPreview->waitForFinished(10000), "the preview does not end");
    QCOMPARE(pPreview->exitStatus(), QProcess::NormalExit);
    QCOMPARE(pPreview->exitCode(), 2);
    const QString sErrors = QString::fromLocal8Bit(pPreview->readAllStandardError());
    // One line of ours, whatever Qt itself printed before it.
    const QStringList vOurs =
        sErrors.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^quelmar: ")));
    QCOMPARE(vOurs.size(), 1);
    QVERIFY2(!QFile::exists(cProgram.settingsPath()), "a settings file was made");
}

bool TestPreview::startHost(CXServer& _cServer, CXClient& _cClient, const CProgramCopy& _cProgram,
                            CHost& _cHost)
{
    _cHost.m_pProcess =
        _cServer.start(QStringLiteral(QUELMAR_HOST), {QStringLiteral("--program"), _cProgram.path()});
    // It says what it starts: "quelmar-host: <program> /p <id of the area>".
    const QRegularExpression cStart(QStringLiteral("quelmar-host: (\\S+) /p (\\d+)"));
    QRegularExpressionMatch cMatch;
    if (!waitFor([&] {
            readHost(_cHost);
            cMatch = cStart.match(_cHost.m_sOutput);
            return cMatch.hasMatch();
        }))
        return false;
    if (cMatch.captured(1) != _cProgram.path())
        return false;
    _cHost.m_iArea = cMatch.captured(2).toUInt();
    _cHost.m_iWindow = _cClient.parent(_cHost.m_iArea);
    return _cHost.m_iWindow != 0;
}

void TestPreview::readHost(CHost& _cHost)
{
    _cHost.m_pProcess->waitForReadyRead(20);
    _cHost.m_sOutput += QString::fromLocal8Bit(_cHost.m_pProcess->readAllStandardOutput());
}

void TestPreview::hostStandInRunsPreview()
{
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    writeSettings(cProgram.settingsPath(), g_vLight);

    CHost cHost;
    QVERIFY2(startHost(cServer, cClient, cProgram, cHost), qPrintable(cHost.m_sOutput));
    const xcb_window_t iChild = waitEmbedded(cClient, cHost.m_iArea);
    QVERIFY2(iChild != 0, "the preview never became a child of the preview area");
    QCOMPARE(cClient.geometry(iChild), QRect(QPoint(0, 0), cClient.geometry(cHost.m_iArea).size()));
    QVERIFY(cClient.pid(iChild) != cHost.m_pProcess->processId());
    const QImage cFirst = drawnPicture(cServer, cHost.m_iArea);
    QVERIFY2(!cFirst.isNull(), "no particles in the preview area");
    QThread::msleep(200);
    QVERIFY2(cServer.grab(QString::number(cHost.m_iArea)) != cFirst, "the particles do not move");

    // Closing the host destroys the area; the preview ends by itself and the
    // host waits for it.
    cClient.sendDeleteWindow(cHost.m_iWindow);
    QVERIFY2(cHost.m_pProcess->waitForFinished(10000), "the host goes on");
    QCOMPARE(cHost.m_pProcess->exitStatus(), QProcess::NormalExit);
    QCOMPARE(cHost.m_pProcess->exitCode(), 0);
    readHost(cHost);
    QVERIFY2(cHost.m_sOutput.contains(QStringLiteral("the preview ended with status 0")),
             qPrintable(cHost.m_sOutput));
    // The preview's errors go to the host's.
    const QByteArray cErrors = cHost.m_pProcess->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
}

void TestPreview::hostStandInButtons_data()
{
    QTest::addColumn<int>("iButton");
    QTest::addColumn<QString>("sArguments");
    QTest::newRow("Settings...") << 0 << QString();
    QTest::newRow("Full screen") << 1 << QStringLiteral(" /s");
}

// A button starts the dialog or the saver, whose flag closes the preview;
// once it has ended, the host starts a new preview.
void TestPreview::hostStandInButtons()
{
    QFETCH(int, iButton);
    QFETCH(QString, sArguments);
    CProgramCopy cProgram;
    QVERIFY(cProgram.isValid());
    CXServer cServer;
    QVERIFY(cServer.startXvfb(QSize(640, 480)));
    CXClient cClient(cServer.display());
    QVERIFY(cClient.isValid());
    writeSettings(cProgram.settingsPath(), g_vLight);

    CHost cHost;
    QVERIFY2(startHost(cServer, cClient, cProgram, cHost), qPrintable(cHost.m_sOutput));
    QVERIFY(waitEmbedded(cClient, cHost.m_iArea) != 0);

    // The buttons are the host's other child windows, left to right.
    QVector<xcb_window_t> vButtons = cClient.children(cHost.m_iWindow);
    vButtons.removeAll(cHost.m_iArea);
    QCOMPARE(vButtons.size(), 2);
    std::sort(vButtons.begin(), vButtons.end(), [&](const xcb_window_t& _iA, const xcb_window_t& _iB) {
        return cClient.geometry(_iA).x() < cClient.geometry(_iB).x();
    });
    const QRect cButton = cClient.geometry(vButtons.at(iButton));
    const QPoint cClick = cClient.geometry(cHost.m_iWindow).topLeft() + cButton.center();
    QCOMPARE(cServer.xdotool({QStringLiteral("mousemove"), QString::number(cClick.x()),
                              QString::number(cClick.y()), QStringLiteral("click"), QStringLiteral("1")}),
             0);

    const QString sStarted = QStringLiteral("quelmar-host: %1%2\n").arg(cProgram.path(), sArguments);
    QVERIFY2(waitFor([&] {
                 readHost(cHost);
                 return cHost.m_sOutput.contains(sStarted);
             }),
             qPrintable(cHost.m_sOutput));
    // Its flag closes the running preview at the next poll.
    QVERIFY2(waitFor([&] {
                 readHost(cHost);
                 return cHost.m_sOutput.contains(QStringLiteral("the preview ended with status 0"));
             }),
             qPrintable(cHost.m_sOutput));
    // Meanwhile the host will not close.
    cClient.sendDeleteWindow(cHost.m_iWindow);
    QVERIFY(!cHost.m_pProcess->waitForFinished(500));

    // End the dialog as a window manager would, the saver with a key.
    if (sArguments.isEmpty()) {
        xcb_window_t iDialog = 0;
        QVERIFY(waitFor([&] {
            for (const xcb_window_t iTop : cClient.children(cClient.root())) {
                if (cClient.isViewable(iTop) && iTop != cHost.m_iWindow)
                    iDialog = iTop;
            }
            return iDialog != 0;
        }));
        cClient.sendDeleteWindow(iDialog);
    } else {
        QCOMPARE(cServer.xdotool({QStringLiteral("key"), QStringLiteral("space")}), 0);
    }
    QVERIFY2(waitFor([&] {
                 readHost(cHost);
                 return cHost.m_sOutput.count(QStringLiteral(" /p ")) == 2;
             }),
             qPrintable(cHost.m_sOutput));
    QVERIFY(waitEmbedded(cClient, cHost.m_iArea) != 0);

    cClient.sendDeleteWindow(cHost.m_iWindow);
    QVERIFY2(cHost.m_pProcess->waitForFinished(10000), "the host goes on");
    QCOMPARE(cHost.m_pProcess->exitCode(), 0);
    readHost(cHost);
    QCOMPARE(cHost.m_sOutput.count(QStringLiteral("the preview ended with status 0")), 2);
    const QByteArray cErrors = cHost.m_pProcess->readAllStandardError();
    QVERIFY2(!hasXError(cErrors), cErrors.constData());
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("1F")),
             sArguments.isEmpty() ? QString() : QStringLiteral("false"));
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("2F")), QStringLiteral("false"));
    QCOMPARE(flagText(cProgram.settingsPath(), QStringLiteral("3F")),
             sArguments.isEmpty() ? QStringLiteral("false") : QString());
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
