// SPDX-License-Identifier: GPL-3.0-or-later
// The setup program under Wine, in the run's fresh prefix: a silent install
// puts Quelmar.scr into the 64-bit system folder and registers the
// uninstaller; the installed saver, preview and dialog keep one settings
// file in the user's profile and nothing beside the program; the silent
// uninstaller leaves no file and no key of the setup's, nor its copy in the
// temporary folder, and keeps the user's settings.

#include "cwine.h"

#include "files.h"
#include "pixels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString g_sSetup = QStringLiteral("QuelmarQt-" QUELMAR_VERSION "-setup.exe");
const QString g_sUninstallKey =
    QStringLiteral("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quelmar Qt");
const QString g_sDesktopKey = QStringLiteral("HKCU\\Control Panel\\Desktop");
// As the installed programs see themselves.
const QString g_sInstalledSaver = QStringLiteral("C:\\windows\\system32\\Quelmar.scr");
const QString g_sProgramFolder = QStringLiteral("C:\\Program Files\\Quelmar Qt");

QString systemFolder()
{
    return CWine::driveC() + QStringLiteral("/windows/system32");
}

QString programFolder()
{
    return CWine::driveC() + QStringLiteral("/Program Files/Quelmar Qt");
}

// The one visible window of the program the host started ("windows"
// answers "1 LEFT,TOP,RIGHT,BOTTOM"); empty when there is not one.
QRect shownWindow(CWinHost& _cHost)
{
    static const QRegularExpression cWindow("^1 (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$");
    const QRegularExpressionMatch cMatch = cWindow.match(_cHost.command("windows"));
    if (!cMatch.hasMatch())
        return QRect();
    return QRect(QPoint(cMatch.captured(1).toInt(), cMatch.captured(2).toInt()),
                 QPoint(cMatch.captured(3).toInt() - 1, cMatch.captured(4).toInt() - 1));
}

} // namespace

class TestWinInstall : public CWineTest
{
    Q_OBJECT

private slots:
    void prefixIsFresh();
    void install_data();
    void install();
    void installedCopyKeepsSettingsInProfile();
    void installInteractively();
    void copyInSystemFolder_data();
    void copyInSystemFolder();
    void uninstall_data();
    void uninstall();

private:
    // The values of a registry key (64-bit view) by name, as reg.exe shows
    // them; false when the key does not exist.
    bool registryValues(const QString& _sKey, QMap<QString, QString>* _pValues = nullptr);
    int runSetup(const QStringList& _vArguments);
    // The settings file of the prefix's one user.
    QString profileSettings() const;
    // The uninstaller's copies of itself left in the temporary folders.
    static QStringList uninstallerCopies();
};

void TestWinInstall::prefixIsFresh()
{
    QVERIFY2(QFileInfo(CWine::program(g_sSetup)).isFile(), qPrintable(CWine::program(g_sSetup)));
    // The prefix is the run's own: nothing of an earlier install in it.
    QVERIFY(!QFileInfo::exists(systemFolder() + "/Quelmar.scr"));
    QVERIFY(!registryValues(g_sUninstallKey));
    QVERIFY(!profileSettings().isEmpty());
    QVERIFY(!QFileInfo::exists(profileSettings()));
}

bool TestWinInstall::registryValues(const QString& _sKey, QMap<QString, QString>* _pValues)
{
    QByteArray cOutput;
    if (m_pWine->run("reg", {"query", _sKey, "/reg:64"}, &cOutput) != 0)
        return false;
    static const QRegularExpression cLine("^\\s+(\\S.*?)\\s+(REG_\\w+)\\s+(.*?)\\s*$");
    for (const QString& sLine : QString::fromUtf8(cOutput).split('\n')) {
        const QRegularExpressionMatch cMatch = cLine.match(sLine);
        if (cMatch.hasMatch() && _pValues)
            _pValues->insert(cMatch.captured(1), cMatch.captured(3));
    }
    return true;
}

int TestWinInstall::runSetup(const QStringList& _vArguments)
{
    return m_pWine->run(CWine::program(g_sSetup), _vArguments, nullptr, 120000);
}

QString TestWinInstall::profileSettings() const
{
    // Wine names the profile after the Linux user; Public is everyone's.
    const QStringList vUsers = QDir(CWine::driveC() + "/users")
                                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                   .filter(QRegularExpression("^(?!Public$)"));
    return vUsers.size() == 1
               ? CWine::driveC() + "/users/" + vUsers.first() + "/AppData/Local/Quelmar Qt/Quelmar.ini"
               : QString();
}

QStringList TestWinInstall::uninstallerCopies()
{
    QStringList vCopies;
    QStringList vTemps{CWine::driveC() + "/windows/temp"};
    for (const QString& sUser : QDir(CWine::driveC() + "/users").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        vTemps << CWine::driveC() + "/users/" + sUser + "/Temp"
               << CWine::driveC() + "/users/" + sUser + "/AppData/Local/Temp";
    for (const QString& sTemp : vTemps)
        for (const QString& sCopy : QDir(sTemp).entryList({"~nsu*.tmp"}, QDir::AllEntries | QDir::Hidden))
            vCopies << sTemp + "/" + sCopy;
    return vCopies;
}

void TestWinInstall::install_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("currentSaver");
    QTest::addColumn<QVariantMap>("leftInSystemFolder");
    // The first finds the settings of a copy once put into System32 by
    // hand; the second installs over the first, as an update does.
    QTest::newRow("/S") << QStringList{"/S"} << QString()
                        << QVariantMap{{"Particle", 50000}, {"Mode", 2}, {"Scale", 4}};
    QTest::newRow("/S /INSTALLASSAVER")
        << QStringList{"/S", "/INSTALLASSAVER"} << g_sInstalledSaver << QVariantMap();
}

void TestWinInstall::install()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, currentSaver);
    QFETCH(QVariantMap, leftInSystemFolder);
    if (!leftInSystemFolder.isEmpty())
        QVERIFY(writeSettings(systemFolder() + "/Quelmar.ini", leftInSystemFolder));
    QCOMPARE(runSetup(arguments), 0);

    // Where Screen Saver Settings looks, the 64-bit folder, and the rest in
    // the 64-bit Program Files; nothing in the 32-bit ones.
    QVERIFY(readFile(systemFolder() + "/Quelmar.scr") == readFile(CWine::program("Quelmar.scr")));
    QCOMPARE(entries(programFolder()),
             QStringList({"LICENSE.txt", "README.txt", "Uninstall.exe", "quelmar-render.exe"}));
    QVERIFY(readFile(programFolder() + "/quelmar-render.exe") ==
            readFile(CWine::program("quelmar-render.exe")));
    QVERIFY(!QFileInfo::exists(CWine::driveC() + "/windows/syswow64/Quelmar.scr"));
    QVERIFY(!QFileInfo::exists(CWine::driveC() + "/Program Files (x86)/Quelmar Qt"));

    QMap<QString, QString> vEntry;
    QVERIFY(registryValues(g_sUninstallKey, &vEntry));
    QCOMPARE(vEntry.value("DisplayName"), QString("Quelmar Qt"));
    QCOMPARE(vEntry.value("DisplayVersion"), QString(QUELMAR_VERSION));
    QCOMPARE(vEntry.value("Publisher"), QString("The Quelmar Qt contributors"));
    QCOMPARE(vEntry.value("DisplayIcon"), g_sInstalledSaver + ",0");
    QCOMPARE(vEntry.value("InstallLocation"), g_sProgramFolder);
    QCOMPARE(vEntry.value("UninstallString"), '"' + g_sProgramFolder + "\\Uninstall.exe\"");
    QCOMPARE(vEntry.value("QuietUninstallString"), '"' + g_sProgramFolder + "\\Uninstall.exe\" /S");
    // Kilobytes of everything installed: at least the saver's.
    bool bNumber = false;
    const qint64 iSize = vEntry.value("EstimatedSize").toLongLong(&bNumber, 0);
    QVERIFY2(bNumber && iSize * 1024 >= QFileInfo(CWine::program("Quelmar.scr")).size(),
             qPrintable(vEntry.value("EstimatedSize")));

    QMap<QString, QString> vDesktop;
    registryValues(g_sDesktopKey, &vDesktop);
    QCOMPARE(vDesktop.value("SCRNSAVE.EXE"), currentSaver);

    // Old settings beside the saver become this user's, and leave the
    // system folder: the installed saver would go on sharing them otherwise.
    QVERIFY(!QFileInfo::exists(systemFolder() + "/Quelmar.ini"));
    if (!leftInSystemFolder.isEmpty())
        for (auto i = leftInSystemFolder.cbegin(); i != leftInSystemFolder.cend(); ++i)
            QCOMPARE(settingText(profileSettings(), i.key()), i.value().toString());
}

void TestWinInstall::installedCopyKeepsSettingsInProfile()
{
    const QString sIni = profileSettings();
    QVERIFY(!sIni.isEmpty());

    // The preview through the Control Panel's stand-in: its flag in the profile.
    CWinHost cPreviewHost(*m_pWine);
    QCOMPARE(cPreviewHost.command("preview " + g_sInstalledSaver), QString("1"));
    QCOMPARE(cPreviewHost.command("child 30000"), QString("1"));
    QVERIFY(waitUntil([&] { return readSetting(sIni, "2F").toBool(); }, 20000));

    // The saver from the system folder: it animates, and its flag, in the
    // same file, ends the preview.
    {
        CWinHost cHost(*m_pWine);
        QCOMPARE(cHost.command("start " + g_sInstalledSaver + " /s"), QString("1"));
        QVERIFY(waitUntil([&] { return cHost.command("windows") == "1 0,0,1024,768"; }, 30000));
        QVERIFY(readSetting(sIni, "1F").toBool());
        QCOMPARE(cPreviewHost.command("exit 10000"), QString("0"));
        QCOMPARE(settingText(sIni, "2F"), QString("false"));
        QImage cFirst;
        QVERIFY(waitUntil([&] { return countPixels(cFirst = m_cServer.grab(), isLit) > 1000; }, 10000));
        QVERIFY(waitUntil([&] { return m_cServer.grab() != cFirst; }, 5000));
        QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
        QCOMPARE(cHost.command("exit 10000"), QString("0"));
        QCOMPARE(settingText(sIni, "1F"), QString("false"));
    }

    // The dialog stores into the same file (a page up is 10000 particles),
    // what it started from being the settings the setup moved there.
    {
        CWinHost cHost(*m_pWine);
        QCOMPARE(cHost.command("start " + g_sInstalledSaver + " /c"), QString("1"));
        QVERIFY(waitUntil([&] { return readSetting(sIni, "3F").toBool(); }, 30000));
        // Keys go where the pointer is: over the shown dialog.
        QRect cRect;
        QVERIFY(waitUntil([&] { return !(cRect = shownWindow(cHost)).isEmpty(); }, 30000));
        QVERIFY(waitUntil([&] { return countPixels(m_cServer.grab().copy(cRect), isLit) > 1000; }, 10000));
        QCOMPARE(m_cServer.xdotool({"mousemove", QString::number(cRect.center().x()),
                                    QString::number(cRect.bottom() - 10)}),
                 0);
        QTest::qWait(500);
        for (const char* pKey : {"Page_Up", "Return"}) {
            QCOMPARE(m_cServer.xdotool({"key", pKey}), 0);
            QTest::qWait(200);
        }
        QCOMPARE(cHost.command("exit 10000"), QString("0"));
        QCOMPARE(dialogKeys(sIni), QString("60000 2 4 false"));
    }

    // Nothing beside the installed programs.
    QVERIFY(!QFileInfo::exists(systemFolder() + "/Quelmar.ini"));
    QVERIFY(!QFileInfo::exists(programFolder() + "/Quelmar.ini"));
}

void TestWinInstall::installInteractively()
{
    m_pWine->run("reg", {"delete", g_sDesktopKey, "/v", "SCRNSAVE.EXE", "/f"});
    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command("start " + CWine::windowsPath(CWine::program(g_sSetup))), QString("1"));
    // The wizard, not a "Setup is loading" box before it.
    QRect cRect;
    QVERIFY(waitUntil([&] { return (cRect = shownWindow(cHost)).width() > 400; }, 30000));
    // Keys go where the pointer is.
    QCOMPARE(m_cServer.xdotool(
                 {"mousemove", QString::number(cRect.center().x()), QString::number(cRect.center().y())}),
             0);
    QTest::qWait(2000);
    // Return takes every page's default: Next, I Agree, Install with the
    // options as they come, then Finish with "Open Screen Saver Settings".
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(m_cServer.xdotool({"key", "Return"}), 0);
        QTest::qWait(2000);
    }
    // Ticked on the page: the current screen saver, written last.
    QVERIFY(waitUntil(
        [&] {
            QMap<QString, QString> vDesktop;
            return registryValues(g_sDesktopKey, &vDesktop) &&
                   vDesktop.value("SCRNSAVE.EXE") == g_sInstalledSaver;
        },
        60000));
    QTest::qWait(2000);
    QCOMPARE(m_cServer.xdotool({"key", "Return"}), 0);
    QCOMPARE(cHost.command("exit 30000"), QString("0"));
}

void TestWinInstall::copyInSystemFolder_data()
{
    // Folders Wine lets everyone write: only their names keep the settings
    // out of them. The path as Windows spells it, and inside drive C:.
    QTest::addColumn<QString>("windowsFolder");
    QTest::addColumn<QString>("folder");
    QTest::newRow("Windows folder") << "C:\\windows"
                                    << "windows";
    QTest::newRow("Program Files") << "C:\\Program Files\\Other"
                                   << "Program Files/Other";
    QTest::newRow("Program Files (x86)") << "C:\\Program Files (x86)\\Other"
                                         << "Program Files (x86)/Other";
    QTest::newRow("another case") << "C:\\PROGRAM FILES\\OTHER"
                                  << "Program Files/Other";
}

void TestWinInstall::copyInSystemFolder()
{
    QFETCH(QString, windowsFolder);
    QFETCH(QString, folder);
    const QString sFolder = CWine::driveC() + '/' + folder;
    QVERIFY(QDir().mkpath(sFolder));
    QFile::remove(sFolder + "/Quelmar.scr");
    QVERIFY(QFile::copy(CWine::program("Quelmar.scr"), sFolder + "/Quelmar.scr"));
    const QString sIni = profileSettings();
    QFile::remove(sIni);

    QProcess* pSaver = m_pWine->start(windowsFolder + "\\Quelmar.scr", {"/s"});
    QVERIFY(waitUntil([&] { return readSetting(sIni, "1F").toBool(); }, 30000));
    QImage cFirst;
    QVERIFY(waitUntil([&] { return countPixels(cFirst = m_cServer.grab(), isLit) > 1000; }, 10000));
    QVERIFY(waitUntil([&] { return m_cServer.grab() != cFirst; }, 5000));
    QCOMPARE(m_cServer.xdotool({"key", "a"}), 0);
    QVERIFY(pSaver->waitForFinished(10000));
    QCOMPARE(pSaver->exitCode(), 0);
    QCOMPARE(settingText(sIni, "1F"), QString("false"));
    QVERIFY(!QFileInfo::exists(sFolder + "/Quelmar.ini"));
    QVERIFY(QFile::remove(sFolder + "/Quelmar.scr"));
}

void TestWinInstall::uninstall_data()
{
    QTest::addColumn<QString>("currentSaver");
    QTest::addColumn<QString>("currentSaverAfter");
    QTest::newRow("Quelmar Qt current") << g_sInstalledSaver << QString();
    const QString sOther = QStringLiteral("C:\\windows\\system32\\other.scr");
    QTest::newRow("another saver current") << sOther << sOther;
}

void TestWinInstall::uninstall()
{
    QFETCH(QString, currentSaver);
    QFETCH(QString, currentSaverAfter);
    QCOMPARE(runSetup({"/S", "/INSTALLASSAVER"}), 0);
    QCOMPARE(m_pWine->run("reg", {"add", g_sDesktopKey, "/v", "SCRNSAVE.EXE", "/d", currentSaver, "/f"}), 0);
    const QString sIni = profileSettings();
    QVERIFY(writeSettings(sIni, {{"Particle", 30000}}));

    QVERIFY(registryValues(g_sUninstallKey));
    QCOMPARE(m_pWine->run(programFolder() + "/Uninstall.exe", {"/S"}), 0);
    // It goes on from a copy of itself in the temporary folder; the key is
    // the last thing it removes.
    QVERIFY(waitUntil([&] { return !registryValues(g_sUninstallKey); }, 60000));
    QVERIFY(!QFileInfo::exists(systemFolder() + "/Quelmar.scr"));
    QVERIFY(!QFileInfo::exists(programFolder()));

    QMap<QString, QString> vDesktop;
    QVERIFY(registryValues(g_sDesktopKey, &vDesktop));
    QCOMPARE(vDesktop.value("SCRNSAVE.EXE"), currentSaverAfter);
    // Each user's settings stay.
    QCOMPARE(settingText(sIni, "Particle"), QString("30000"));
    // Nor does the copy it ran from stay in the temporary folder.
    QVERIFY2(waitUntil([] { return uninstallerCopies().isEmpty(); }, 30000),
             qPrintable(uninstallerCopies().join(' ')));
}

QTEST_GUILESS_MAIN(TestWinInstall)
#include "tst_win_install.moc"
