// SPDX-License-Identifier: GPL-3.0-or-later
// The choice made before the application object from the session's
// variables: Qt's platform, the saver's shell, and whether a preview or a hack
// can run at all. The program itself on sway and weston is tst_wayland's.

#include "session.h"

#include <QtTest>

namespace {

const char* const kVariables[] = {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "QT_QPA_PLATFORM",
                                  "QT_WAYLAND_SHELL_INTEGRATION"};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void prepare_data();
    void prepare();

private:
    QHash<QByteArray, QByteArray> m_vSaved;
};

void TestSession::init()
{
    // This test's own environment is changed: the rows start from nothing.
    for (const char* pName : kVariables) {
        if (qEnvironmentVariableIsSet(pName))
            m_vSaved.insert(pName, qgetenv(pName));
        qunsetenv(pName);
    }
}

void TestSession::cleanup()
{
    for (const char* pName : kVariables) {
        qunsetenv(pName);
        if (m_vSaved.contains(pName))
            qputenv(pName, m_vSaved.value(pName));
    }
    m_vSaved.clear();
}

void TestSession::prepare_data()
{
    // The session's variables ("NAME=value"), the role, then the result and
    // the two variables after ("-" for unset).
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("shell");
    const QStringList vWayland{QStringLiteral("WAYLAND_DISPLAY=wayland-1"),
                               QStringLiteral("XDG_SESSION_TYPE=wayland")};
    const QStringList vXWayland = vWayland + QStringList{QStringLiteral("DISPLAY=:1")};
    const QStringList vX11{QStringLiteral("DISPLAY=:0"), QStringLiteral("XDG_SESSION_TYPE=x11")};
    const int iDialog = static_cast<int>(platform::SessionRole::Dialog);
    const int iSaver = static_cast<int>(platform::SessionRole::Saver);
    const int iForeign = static_cast<int>(platform::SessionRole::Foreign);
    const QString sLayer =
        QUELMAR_LAYER_SHELL ? QStringLiteral("layer-shell;xdg-shell") : QStringLiteral("-");
    QTest::newRow("saver on Wayland") << vWayland << iSaver << true << "wayland" << sLayer;
    QTest::newRow("saver on Wayland with XWayland") << vXWayland << iSaver << true << "wayland" << sLayer;
    // The whole process takes the shell: the dialog's windows stay toplevels.
    QTest::newRow("dialog on Wayland") << vWayland << iDialog << true << "wayland"
                                       << "-";
    QTest::newRow("saver, QT_QPA_PLATFORM=xcb")
        << (QStringList(vXWayland) << QStringLiteral("QT_QPA_PLATFORM=xcb")) << iSaver << true << "xcb"
        << sLayer;
    QTest::newRow("saver, QT_WAYLAND_SHELL_INTEGRATION=xdg-shell")
        << (QStringList(vWayland) << QStringLiteral("QT_WAYLAND_SHELL_INTEGRATION=xdg-shell")) << iSaver
        << true << "wayland"
        << "xdg-shell";
    QTest::newRow("saver on X11") << vX11 << iSaver << true << "-" << sLayer;
    // A compositor and no X server, whatever the session's type: Wayland,
    // not Qt's xcb, which would abort.
    for (const char* pType : {"", "tty", "x11", "wayland"}) {
        QStringList vVariables{QStringLiteral("WAYLAND_DISPLAY=wayland-1")};
        if (*pType)
            vVariables << QStringLiteral("XDG_SESSION_TYPE=") + QLatin1String(pType);
        QTest::addRow("saver, no DISPLAY, XDG_SESSION_TYPE=%s", *pType ? pType : "(unset)")
            << vVariables << iSaver << true << "wayland" << sLayer;
        QTest::addRow("dialog, no DISPLAY, XDG_SESSION_TYPE=%s", *pType ? pType : "(unset)")
            << vVariables << iDialog << true << "wayland"
            << "-";
    }
    // DISPLAY naming no server counts as none.
    QTest::newRow("saver, tty, DISPLAY with no server")
        << QStringList{QStringLiteral("WAYLAND_DISPLAY=wayland-1"), QStringLiteral("XDG_SESSION_TYPE=tty"),
                       QStringLiteral("DISPLAY=:997")}
        << iSaver << true << "wayland" << sLayer;
    QTest::newRow("preview on Wayland") << vWayland << iForeign << false << "-"
                                        << "-";
    QTest::newRow("preview on Wayland with XWayland") << vXWayland << iForeign << true << "xcb"
                                                      << "-";
    QTest::newRow("preview on X11") << vX11 << iForeign << true << "-"
                                    << "-";
    QTest::newRow("preview without any display") << QStringList() << iForeign << true << "-"
                                                 << "-";
}

void TestSession::prepare()
{
    QFETCH(QStringList, variables);
    QFETCH(int, role);
    QFETCH(bool, result);
    QFETCH(QString, platform);
    QFETCH(QString, shell);
    for (const QString& sVariable : variables)
        qputenv(sVariable.section(QLatin1Char('='), 0, 0).toLatin1(),
                sVariable.section(QLatin1Char('='), 1).toLocal8Bit());
    QCOMPARE(platform::prepareSession(static_cast<platform::SessionRole>(role)), result);
    const auto value = [](const char* _pName) {
        return qEnvironmentVariableIsSet(_pName) ? qEnvironmentVariable(_pName) : QStringLiteral("-");
    };
    QCOMPARE(value("QT_QPA_PLATFORM"), platform);
    QCOMPARE(value("QT_WAYLAND_SHELL_INTEGRATION"), shell);
}

QTEST_APPLESS_MAIN(TestSession)
#include "tst_session.moc"
