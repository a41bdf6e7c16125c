// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as the "deb" target built it (the "package" test comes
// first): its files, its fields, lintian's verdict, and the files a desktop,
// XScreenSaver and man read, checked with their own tools.

#include "coptiontable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

const QString kVersion = QStringLiteral(QUELMAR_VERSION "-1");

// Runs a command; its exit status (-1 when it did not run), its output and
// its error output together in _pOutput.
int run(const QString& _sProgram, const QStringList& _vArguments, QByteArray* _pOutput = nullptr)
{
    QProcess cProcess;
    cProcess.setProcessChannelMode(QProcess::MergedChannels);
    cProcess.start(_sProgram, _vArguments);
    if (!cProcess.waitForFinished(300000))
        return -1;
    if (_pOutput)
        *_pOutput = cProcess.readAll();
    return cProcess.exitStatus() == QProcess::NormalExit ? cProcess.exitCode() : -1;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contents_data();
    void contents();
    void noDevelopmentTools();
    void fields();
    void publisher();
    void lintian();
    void descriptions_data();
    void descriptions();
    void hackDescription();
    void manPage();
    void optionsAsTheTableHasThem();
    void icon_data();
    void icon();
    void windowsIcon_data();
    void windowsIcon();
    void purgeRemovesOldSettings_data();
    void purgeRemovesOldSettings();
    void programRuns();
    void installsAndPurges();

private:
    QString m_sDeb;
    QTemporaryDir m_cRoot; // the package unpacked
};

void TestPackage::initTestCase()
{
    QDir cDir(QStringLiteral(QUELMAR_PACKAGE_DIR));
    const QStringList vDebs = cDir.entryList({QStringLiteral("quelmar_%1_*.deb").arg(kVersion)}, QDir::Files);
    QVERIFY2(vDebs.size() == 1,
             qPrintable(QStringLiteral("no single quelmar_%1 in %2: cmake --build build --target deb")
                            .arg(kVersion, cDir.path())));
    m_sDeb = cDir.filePath(vDebs.first());
    QVERIFY(m_cRoot.isValid());
    QCOMPARE(run(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_sDeb, m_cRoot.path()}), 0);
}

void TestPackage::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("link"); // the target, for a symbolic link
    QTest::newRow("quelmar") << "usr/bin/quelmar" << QString();
    QTest::newRow("quelmar-render") << "usr/bin/quelmar-render" << QString();
    QTest::newRow("hack") << "usr/libexec/xscreensaver/quelmar"
                          << "../../bin/quelmar";
    QTest::newRow("hack settings") << "usr/share/xscreensaver/config/quelmar.xml" << QString();
    QTest::newRow("desktop entry") << "usr/share/applications/quelmar.desktop" << QString();
    QTest::newRow("scalable icon") << "usr/share/icons/hicolor/scalable/apps/quelmar.svg" << QString();
    QTest::newRow("man page") << "usr/share/man/man6/quelmar.6.gz" << QString();
    QTest::newRow("man quelmar-render") << "usr/share/man/man6/quelmar-render.6.gz"
                                        << "quelmar.6.gz";
    QTest::newRow("copyright") << "usr/share/doc/quelmar/copyright" << QString();
    QTest::newRow("changelog") << "usr/share/doc/quelmar/changelog.Debian.gz" << QString();
}

void TestPackage::contents()
{
    QFETCH(QString, path);
    QFETCH(QString, link);
    QByteArray cList;
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_sDeb}, &cList), 0);
    const QString sLine = QStringLiteral(" ./%1").arg(path) +
                          (link.isEmpty() ? QStringLiteral("\n") : QStringLiteral(" -> %1\n").arg(link));
    QVERIFY2(QString::fromLocal8Bit(cList).contains(sLine), cList.constData());
    const QFileInfo cFile(m_cRoot.filePath(path));
    QVERIFY(cFile.exists());
    if (path.startsWith(QLatin1String("usr/bin/")))
        QVERIFY(cFile.isExecutable());
}

// quelmar-host stands in for a control panel while developing; a user has
// his desktop's.
void TestPackage::noDevelopmentTools()
{
    QByteArray cList;
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_sDeb}, &cList), 0);
    QVERIFY2(!cList.contains("quelmar-host"), cList.constData());
}

void TestPackage::fields()
{
    QByteArray cFields;
    QCOMPARE(run(QStringLiteral("dpkg-deb"),
                 {QStringLiteral("-f"), m_sDeb, QStringLiteral("Package"), QStringLiteral("Version"),
                  QStringLiteral("Depends"), QStringLiteral("Recommends")},
                 &cFields),
             0);
    const QString sFields = QString::fromLocal8Bit(cFields);
    QVERIFY(sFields.contains(QStringLiteral("Package: quelmar\n")));
    QVERIFY(sFields.contains(QStringLiteral("Version: %1\n").arg(kVersion)));
    // From the binaries (dpkg-shlibdeps), not from a list of ours.
    for (const char* pLibrary : {"libc6 (>=", "libqt5widgets5 (>=", "libqt5x11extras5 (>=", "libxcb1",
                                 "libxcb-shape0", "liblayershellqtinterface5 (>=", "libqt5dbus5 (>="})
        QVERIFY2(sFields.contains(QLatin1String(pLibrary)), qPrintable(sFields));
    // Plugins Qt loads by name on Wayland, which no binary links: recommended,
    // since an X11 desktop needs neither.
    const QString sRecommends = sFields.mid(sFields.indexOf(QStringLiteral("Recommends:")));
    QVERIFY2(sFields.contains(QStringLiteral("Recommends:")), qPrintable(sFields));
    for (const char* pPlugin : {"qtwayland5", "layer-shell-qt"}) {
        QVERIFY2(sRecommends.contains(QLatin1String(pPlugin)), qPrintable(sFields));
        QVERIFY2(
            !sFields.left(sFields.indexOf(QStringLiteral("Recommends:"))).contains(QLatin1String(pPlugin)),
            qPrintable(sFields));
    }
}

// One name for whoever publishes it: the package's maintainer, the Windows
// file's company, the setup program's and the uninstall entry's publisher.
void TestPackage::publisher()
{
    QByteArray cField;
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_sDeb, QStringLiteral("Maintainer")},
                 &cField),
             0);
    const QString sName = QString::fromUtf8(cField).section(QLatin1Char('<'), 0, 0).trimmed();
    QVERIFY(!sName.isEmpty());
    const auto fSource = [](const char* _pPath) {
        QFile cFile(QStringLiteral(QUELMAR_SOURCE_DIR "/") + QLatin1String(_pPath));
        return cFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(cFile.readAll()) : QString();
    };
    const QString sResource = fSource("app/quelmar.rc.in");
    QCOMPARE(QRegularExpression(QStringLiteral("VALUE \"CompanyName\", \"([^\"]*)\""))
                 .match(sResource)
                 .captured(1),
             sName);
    const QString sSetup = fSource("packaging/windows/quelmar.nsi");
    QCOMPARE(QRegularExpression(QStringLiteral("!define PUBLISHER \"([^\"]*)\"")).match(sSetup).captured(1),
             sName);
    // The uninstall entry and the setup's own version resource use that define.
    QVERIFY(sSetup.contains(QStringLiteral("\"Publisher\" \"${PUBLISHER}\"")));
    QVERIFY(sSetup.contains(QStringLiteral("CompanyName \"${PUBLISHER}\"")));
}

void TestPackage::lintian()
{
    QByteArray cOutput;
    // Exit status 1 only with errors, which the output shows. With the
    // informational tags, among them the hardening ones (bindnow, fortify).
    run(QStringLiteral("lintian"), {QStringLiteral("--no-cfg"), QStringLiteral("--display-info"), m_sDeb},
        &cOutput);
    QStringList vFindings;
    for (const QString& sLine : QString::fromLocal8Bit(cOutput).split(QLatin1Char('\n')))
        if (sLine.startsWith(QLatin1String("E: ")) || sLine.startsWith(QLatin1String("W: ")) ||
            sLine.contains(QLatin1String("hardening")))
            vFindings.append(sLine);
    // A package that is not (yet) in Debian has no bug to close.
    QCOMPARE(vFindings.join(QLatin1Char('\n')),
             QStringLiteral(
                 "W: quelmar: initial-upload-closes-no-bugs [usr/share/doc/quelmar/changelog.Debian.gz:1]"));
}

void TestPackage::descriptions_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("path");
    QTest::newRow("XScreenSaver settings")
        << "xmllint" << QStringList{"--noout"} << "usr/share/xscreensaver/config/quelmar.xml";
    QTest::newRow("desktop entry") << "desktop-file-validate" << QStringList()
                                   << "usr/share/applications/quelmar.desktop";
}

void TestPackage::descriptions()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, path);
    QByteArray cOutput;
    QCOMPARE(run(program, arguments << m_cRoot.filePath(path), &cOutput), 0);
    QCOMPARE(cOutput, QByteArray());
}

// As the stock hacks' descriptions end: who wrote it, and when.
void TestPackage::hackDescription()
{
    QFile cFile(m_cRoot.filePath(QStringLiteral("usr/share/xscreensaver/config/quelmar.xml")));
    QVERIFY(cFile.open(QIODevice::ReadOnly));
    const QString sXml = QString::fromLatin1(cFile.readAll());
    const QRegularExpression cDescription(QStringLiteral("<_description>([^<]*)</_description>"));
    const QStringList vLines =
        cDescription.match(sXml).captured(1).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(vLines.size() >= 2);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^Written by [^;]+; \\d{4}\\.$")).match(vLines.last()).hasMatch(),
        qPrintable(vLines.last()));
}

void TestPackage::manPage()
{
    QProcess cMan;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    cEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    cMan.setProcessEnvironment(cEnvironment);
    cMan.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"),
                                       m_cRoot.filePath(QStringLiteral("usr/share/man/man6/quelmar.6.gz"))});
    QVERIFY(cMan.waitForFinished(60000));
    QCOMPARE(cMan.exitCode(), 0);
    QCOMPARE(cMan.readAllStandardError(), QByteArray());
    const QString sPage = QString::fromUtf8(cMan.readAllStandardOutput());
    for (const char* pText : {"QUELMAR(6)", "--window-id", "--particles", "XSCREENSAVER_WINDOW",
                              "quelmar-render", "Quelmar.ini", "EXIT STATUS", "Quelmar Qt " QUELMAR_VERSION})
        QVERIFY2(sPage.contains(QLatin1String(pText)), pText);
    QVERIFY(!sPage.contains(QLatin1String("quelmar-host")));

    // The image size limit is the tool's own, as its --help states it.
    QByteArray cHelp;
    QCOMPARE(
        run(m_cRoot.filePath(QStringLiteral("usr/bin/quelmar-render")), {QStringLiteral("--help")}, &cHelp),
        0);
    const QRegularExpression cLimit(QStringLiteral("each\\s+side\\s+1\\s+to\\s+(\\d+)"));
    const QString sLimit = cLimit.match(QString::fromLocal8Bit(cHelp)).captured(1);
    QVERIFY2(!sLimit.isEmpty(), cHelp.constData());
    QCOMPARE(cLimit.match(sPage).captured(1), sLimit);
}

// The XScreenSaver settings and the manual page give the options' ranges,
// defaults and names as the program's own table has them.
void TestPackage::optionsAsTheTableHasThem()
{
    QFile cXmlFile(m_cRoot.filePath(QStringLiteral("usr/share/xscreensaver/config/quelmar.xml")));
    QVERIFY(cXmlFile.open(QIODevice::ReadOnly));
    const QString sXml = QString::fromLatin1(cXmlFile.readAll());
    const COptionTable::COption& cParticle = COptionTable::particle();
    const QRegularExpressionMatch cSlider =
        QRegularExpression(QStringLiteral("<number id=\"particles\"[^>]*low=\"(\\d+)\" high=\"(\\d+)\" "
                                          "default=\"(\\d+)\""))
            .match(sXml);
    QVERIFY(cSlider.hasMatch());
    // The left end, the default, gives no argument: the count from the
    // settings file, as the menus' first items do.
    QCOMPARE(cSlider.captured(1).toInt(), 0);
    QCOMPARE(cSlider.captured(2).toInt(), COptionTable::SliderMax);
    QCOMPARE(cSlider.captured(3).toInt(), 0);
    QVERIFY(sXml.contains(QStringLiteral("_low-label=\"From the settings file\"")));

    QProcess cMan;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("2000"));
    cEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    cMan.setProcessEnvironment(cEnvironment);
    cMan.start(QStringLiteral("man"),
               {QStringLiteral("-l"), m_cRoot.filePath(QStringLiteral("usr/share/man/man6/quelmar.6.gz"))});
    QVERIFY(cMan.waitForFinished(60000));
    const QString sPage = QString::fromUtf8(cMan.readAllStandardOutput()).simplified();
    QVERIFY2(sPage.contains(QStringLiteral("Particle count, %1.").arg(cParticle.choices())),
             qPrintable(sPage));
    QVERIFY(sPage.contains(QStringLiteral("(default %1)").arg(cParticle.m_iDefault)));

    // Every row, a new one too: the files are made from the rows.
    for (const COptionTable::COption& cRow : COptionTable::rows()) {
        const QString sOption = QLatin1String(cRow.m_pOption);
        QVERIFY2(sPage.contains(
                     QStringLiteral("--%1 %2").arg(sOption, QString::fromLatin1(cRow.m_pWord).toLower())),
                 qPrintable(sOption));
        QVERIFY2(sXml.contains(QStringLiteral("id=\"%1\"").arg(QString(sOption).remove(QLatin1Char('-')))),
                 qPrintable(sOption));
        if (cRow.m_vNames.isEmpty())
            continue;
        const COptionTable::COption* pOption = &cRow;
        QStringList vXml;
        const QRegularExpression cItem(QStringLiteral("arg-set=\"--%1 ([a-z]+)\"").arg(sOption));
        for (QRegularExpressionMatchIterator it = cItem.globalMatch(sXml); it.hasNext();)
            vXml << it.next().captured(1);
        QStringList vNames;
        for (const QString& sName : pOption->m_vNames)
            vNames << sName.toLower();
        QCOMPARE(vXml, vNames);
        QVERIFY2(sPage.contains(vNames.join(QStringLiteral(", "))), qPrintable(sOption));
        QVERIFY2(sPage.contains(QStringLiteral("0 to %1").arg(pOption->m_iHigh)), qPrintable(sOption));
        QVERIFY2(sPage.contains(QStringLiteral("(default %1)").arg(pOption->defaultText().toLower())),
                 qPrintable(sOption));
    }
}

void TestPackage::icon_data()
{
    // The sizes a menu, a panel, a settings list and a large view ask for.
    QTest::addColumn<int>("iSize");
    QTest::addColumn<bool>("bBacking");
    for (const int iSize : {16, 24, 32, 48, 64, 128, 256})
        QTest::addRow("%d px", iSize) << iSize << (iSize <= 24);
}

// Drawn for each size, on a transparent background so that it stands on any
// panel: the corners are clear, and laid on a white panel and on a dark one
// it shows enough pixels that stand out from each at 3:1 or more (WCAG's
// ratio for graphics), its dark rims or backing on the one, its bright
// particles on the other.
void TestPackage::icon()
{
    QFETCH(int, iSize);
    QFETCH(bool, bBacking);
    const QString sPath = QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/quelmar.png").arg(iSize);
    const QImage cIcon = QImage(m_cRoot.filePath(sPath)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(cIcon.size(), QSize(iSize, iSize));
    for (const QPoint& cCorner :
         {QPoint(0, 0), QPoint(iSize - 1, 0), QPoint(0, iSize - 1), QPoint(iSize - 1, iSize - 1)})
        QCOMPARE(qAlpha(cIcon.pixel(cCorner)), 0);

    const auto fLuminance = [](const double& _dRed, const double& _dGreen, const double& _dBlue) {
        const auto fChannel = [](const double& _dValue) {
            const double c = _dValue / 255.0;
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * fChannel(_dRed) + 0.7152 * fChannel(_dGreen) + 0.0722 * fChannel(_dBlue);
    };
    int iClear = 0, iOnLight = 0, iOnDark = 0;
    const double dLight = fLuminance(255, 255, 255), dDark = fLuminance(32, 32, 32);
    for (int y = 0; y < iSize; ++y)
        for (int x = 0; x < iSize; ++x) {
            const QRgb i = cIcon.pixel(x, y);
            const double a = qAlpha(i) / 255.0;
            iClear += qAlpha(i) == 0 ? 1 : 0;
            const auto fOver = [&](const int& _iBack) {
                return fLuminance(a * qRed(i) + (1 - a) * _iBack, a * qGreen(i) + (1 - a) * _iBack,
                                  a * qBlue(i) + (1 - a) * _iBack);
            };
            iOnLight += (dLight + 0.05) / (fOver(255) + 0.05) >= 3.0 ? 1 : 0;
            iOnDark += (fOver(32) + 0.05) / (dDark + 0.05) >= 3.0 ? 1 : 0;
        }
    const int iArea = iSize * iSize;
    const QString sCounts = QStringLiteral("clear %1, standing out on white %2, on dark grey %3, of %4")
                                .arg(iClear)
                                .arg(iOnLight)
                                .arg(iOnDark)
                                .arg(iArea);
    // At list sizes separate particles would be specks: a few larger dots on
    // a dark round backing, which leaves the corners clear. Larger, particles
    // and not a disc: well over half of the square stays clear.
    if (bBacking)
        QVERIFY2(iClear >= iArea / 10 && iClear < iArea / 3, qPrintable(sCounts));
    else
        QVERIFY2(iClear > iArea / 2, qPrintable(sCounts));
    QVERIFY2(iOnLight >= iArea / 20 && iOnDark >= iArea / 20, qPrintable(sCounts));
}

// The Windows icon holds the same drawing at the sizes Windows shows, each
// with a transparent background.
void TestPackage::windowsIcon_data()
{
    QTest::addColumn<int>("iSize");
    for (const int iSize : {16, 24, 32, 48, 256})
        QTest::addRow("%d px", iSize) << iSize;
}

void TestPackage::windowsIcon()
{
    QFETCH(int, iSize);
    QTemporaryDir cDir;
    QVERIFY(cDir.isValid());
    QByteArray cOutput;
    QCOMPARE(run(QStringLiteral("icotool"),
                 {QStringLiteral("--extract"), QStringLiteral("--width=%1").arg(iSize),
                  QStringLiteral("--output=%1").arg(cDir.path()),
                  QStringLiteral(QUELMAR_SOURCE_DIR "/app/quelmar.ico")},
                 &cOutput),
             0);
    const QStringList vFiles = QDir(cDir.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    QVERIFY2(vFiles.size() == 1, cOutput.constData());
    const QImage cIcon = QImage(cDir.filePath(vFiles.first())).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(cIcon.size(), QSize(iSize, iSize));
    for (const QPoint& cCorner :
         {QPoint(0, 0), QPoint(iSize - 1, 0), QPoint(0, iSize - 1), QPoint(iSize - 1, iSize - 1)})
        QCOMPARE(qAlpha(cIcon.pixel(cCorner)), 0);
    // The same pixels as the Linux icon of that size.
    const QImage cLinux =
        QImage(m_cRoot.filePath(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/quelmar.png").arg(iSize)))
            .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(cIcon, cLinux);
}

void TestPackage::purgeRemovesOldSettings_data()
{
    QTest::addColumn<QString>("sAction");
    QTest::addColumn<QStringList>("vLeft");
    const QStringList vAll = {QStringLiteral("Quelmar.ini"), QStringLiteral("Quelmar.ini.Ab12Cd"),
                              QStringLiteral("Quelmar.ini.lock"), QStringLiteral("other.ini")};
    QTest::newRow("purge") << "purge" << QStringList{QStringLiteral("other.ini")};
    QTest::newRow("remove") << "remove" << vAll;
    QTest::newRow("upgrade") << "upgrade" << vAll;
}

// What older versions left beside the program goes with a purge, and only
// then: the package's postrm run on a copy of the installed layout
// (DPKG_ROOT, as dpkg passes it).
void TestPackage::purgeRemovesOldSettings()
{
    QFETCH(QString, sAction);
    QFETCH(QStringList, vLeft);
    QTemporaryDir cControl;
    QTemporaryDir cRoot;
    QVERIFY(cControl.isValid() && cRoot.isValid());
    QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_sDeb, cControl.path()}), 0);
    QVERIFY(QDir().mkpath(cRoot.filePath(QStringLiteral("usr/bin"))));
    for (const char* pName : {"Quelmar.ini", "Quelmar.ini.Ab12Cd", "Quelmar.ini.lock", "other.ini"}) {
        QFile cFile(cRoot.filePath(QStringLiteral("usr/bin/") + QLatin1String(pName)));
        QVERIFY(cFile.open(QIODevice::WriteOnly));
    }
    QProcess cScript;
    QProcessEnvironment cEnvironment = QProcessEnvironment::systemEnvironment();
    cEnvironment.insert(QStringLiteral("DPKG_ROOT"), cRoot.path());
    cScript.setProcessEnvironment(cEnvironment);
    cScript.start(cControl.filePath(QStringLiteral("postrm")), {sAction});
    QVERIFY(cScript.waitForFinished(20000));
    QCOMPARE(cScript.exitCode(), 0);
    QStringList vFound =
        QDir(cRoot.filePath(QStringLiteral("usr/bin"))).entryList(QDir::Files | QDir::Hidden);
    vFound.sort();
    QCOMPARE(vFound, vLeft);
}

void TestPackage::programRuns()
{
    QByteArray cOutput;
    QCOMPARE(run(m_cRoot.filePath(QStringLiteral("usr/libexec/xscreensaver/quelmar")),
                 {QStringLiteral("--version")}, &cOutput),
             0);
    QCOMPARE(cOutput, QByteArray("quelmar " QUELMAR_VERSION "\n"));
}

// dpkg itself installs and purges the package, its maintainer scripts
// included, into a database of the test's own; apt resolves its
// dependencies against this machine without installing anything.
void TestPackage::installsAndPurges()
{
    QTemporaryDir cRoot;
    QVERIFY(cRoot.isValid());
    const QString sAdmin = cRoot.filePath(QStringLiteral("var/lib/dpkg"));
    for (const char* pDir : {"info", "updates", "triggers"})
        QVERIFY(QDir().mkpath(sAdmin + QLatin1Char('/') + QLatin1String(pDir)));
    QFile cStatus(sAdmin + QStringLiteral("/status"));
    QVERIFY(cStatus.open(QIODevice::WriteOnly));
    cStatus.close();
    const QStringList vDpkg = {QStringLiteral("--instdir=") + cRoot.path(),
                               QStringLiteral("--admindir=") + sAdmin, QStringLiteral("--force-depends"),
                               QStringLiteral("--force-script-chrootless"),
                               QStringLiteral("--force-not-root")};
    QByteArray cOutput;
    QVERIFY2(run(QStringLiteral("dpkg"), vDpkg + QStringList{QStringLiteral("-i"), m_sDeb}, &cOutput) == 0,
             cOutput.constData());
    QByteArray cVersion;
    QCOMPARE(run(cRoot.filePath(QStringLiteral("usr/bin/quelmar")), {QStringLiteral("--version")}, &cVersion),
             0);
    QVERIFY(cVersion.startsWith("quelmar " QUELMAR_VERSION "\n"));
    QVERIFY2(run(QStringLiteral("dpkg"),
                 vDpkg + QStringList{QStringLiteral("--purge"), QStringLiteral("quelmar")}, &cOutput) == 0,
             cOutput.constData());
    QVERIFY(!QFileInfo::exists(cRoot.filePath(QStringLiteral("usr/bin/quelmar"))));

    QVERIFY2(run(QStringLiteral("apt-get"),
                 {QStringLiteral("install"), QStringLiteral("--simulate"), QStringLiteral("-q"), m_sDeb},
                 &cOutput) == 0,
             cOutput.constData());
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
