// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package as cpack built it (the "package" test comes first): its
// files, its fields, lintian's verdict, and the files a desktop, XScreenSaver
// and man read, checked with their own tools.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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
    void fields();
    void lintian();
    void descriptions_data();
    void descriptions();
    void manPage();
    void icon();
    void programRuns();

private:
    QString m_sDeb;
    QTemporaryDir m_cRoot; // the package unpacked
};

void TestPackage::initTestCase()
{
    QDir cDir(QStringLiteral(QUELMAR_PACKAGE_DIR));
    const QStringList vDebs = cDir.entryList({QStringLiteral("quelmar_%1_*.deb").arg(kVersion)}, QDir::Files);
    QVERIFY2(vDebs.size() == 1,
             qPrintable(
                 QStringLiteral("no single quelmar_%1 in %2: run cpack -G DEB").arg(kVersion, cDir.path())));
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
    QTest::newRow("quelmar-host") << "usr/bin/quelmar-host" << QString();
    QTest::newRow("hack") << "usr/libexec/xscreensaver/quelmar"
                          << "../../bin/quelmar";
    QTest::newRow("hack settings") << "usr/share/xscreensaver/config/quelmar.xml" << QString();
    QTest::newRow("desktop entry") << "usr/share/applications/quelmar.desktop" << QString();
    QTest::newRow("icon") << "usr/share/icons/hicolor/128x128/apps/quelmar.png" << QString();
    QTest::newRow("man page") << "usr/share/man/man6/quelmar.6.gz" << QString();
    QTest::newRow("man quelmar-render") << "usr/share/man/man6/quelmar-render.6.gz"
                                        << "quelmar.6.gz";
    QTest::newRow("man quelmar-host") << "usr/share/man/man6/quelmar-host.6.gz"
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

void TestPackage::fields()
{
    QByteArray cFields;
    QCOMPARE(run(QStringLiteral("dpkg-deb"),
                 {QStringLiteral("-f"), m_sDeb, QStringLiteral("Package"), QStringLiteral("Version"),
                  QStringLiteral("Depends")},
                 &cFields),
             0);
    const QString sFields = QString::fromLocal8Bit(cFields);
    QVERIFY(sFields.contains(QStringLiteral("Package: quelmar\n")));
    QVERIFY(sFields.contains(QStringLiteral("Version: %1\n").arg(kVersion)));
    // From the binaries (dpkg-shlibdeps), not from a list of ours.
    for (const char* pLibrary : {"libc6 (>=", "libqt5widgets5 (>=", "libqt5x11extras5 (>=", "libxcb1",
                                 "liblayershellqtinterface5 (>="})
        QVERIFY2(sFields.contains(QLatin1String(pLibrary)), qPrintable(sFields));
    // Plugins Qt loads by name on Wayland, which no binary links.
    for (const char* pPlugin : {"qtwayland5", "layer-shell-qt"})
        QVERIFY2(sFields.contains(QLatin1String(pPlugin)), qPrintable(sFields));
}

void TestPackage::lintian()
{
    QByteArray cOutput;
    // Exit status 1 only with errors, which the output shows.
    run(QStringLiteral("lintian"), {QStringLiteral("--no-cfg"), m_sDeb}, &cOutput);
    QStringList vFindings;
    for (const QString& sLine : QString::fromLocal8Bit(cOutput).split(QLatin1Char('\n')))
        if (sLine.startsWith(QLatin1String("E: ")) || sLine.startsWith(QLatin1String("W: ")))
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
    for (const char* pText :
         {"QUELMAR(6)", "--window-id", "--particles", "XSCREENSAVER_WINDOW", "quelmar-render", "quelmar-host",
          "--program", "Quelmar.ini", "EXIT STATUS", "Quelmar Qt " QUELMAR_VERSION})
        QVERIFY2(sPage.contains(QLatin1String(pText)), pText);
}

void TestPackage::icon()
{
    const QImage cIcon(m_cRoot.filePath(QStringLiteral("usr/share/icons/hicolor/128x128/apps/quelmar.png")));
    QCOMPARE(cIcon.size(), QSize(128, 128));
}

void TestPackage::programRuns()
{
    QByteArray cOutput;
    QCOMPARE(run(m_cRoot.filePath(QStringLiteral("usr/libexec/xscreensaver/quelmar")),
                 {QStringLiteral("--version")}, &cOutput),
             0);
    QCOMPARE(cOutput, QByteArray("quelmar " QUELMAR_VERSION "\n"));
}

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
