// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog of Quelmar.scr under Wine, opened by /c (the Control
// Panel's Settings button) and with no argument (the file opened directly),
// and driven with keys: Escape stores nothing, OK after a change stores it
// in Quelmar.ini beside the program.

#include "cwine.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestWinDialog : public CWineTest
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
};

void TestWinDialog::keys_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("particle");
    QTest::addColumn<int>("mode");
    // The slider has the focus first; a page is 10000 particles. Then comes
    // the count beside it, whose arrow steps by 1000, then the mode box.
    QTest::newRow("/c, Escape") << "/c" << QStringList{"Page_Up", "Escape"} << 20000 << 3;
    QTest::newRow("no argument, a change and OK")
        << "" << QStringList{"Page_Up", "Tab", "Up", "Tab", "Up", "Return"} << 31000 << 2;
}

void TestWinDialog::keys()
{
    QFETCH(QString, argument);
    QFETCH(QStringList, keys);
    QFETCH(int, particle);
    QFETCH(int, mode);
    CScreenSaverCopy cCopy;
    QVERIFY(cCopy.isValid() && cCopy.writeSettings({{"Particle", 20000}, {"Mode", 3}, {"Scale", 1}}));
    const QString sIni = cCopy.settingsPath();

    CWinHost cHost(*m_pWine);
    QCOMPARE(cHost.command(("start " + CWine::windowsPath(cCopy.path()) + ' ' + argument).trimmed()),
             QString("1"));
    // "1 LEFT,TOP,RIGHT,BOTTOM" once the dialog shows.
    static const QRegularExpression cWindow("^1 (-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)$");
    QRegularExpressionMatch cMatch;
    QVERIFY(waitUntil([&] { return (cMatch = cWindow.match(cHost.command("windows"))).hasMatch(); }, 30000));
    QVERIFY(waitUntil([&] { return readSetting(sIni, "3F").toBool(); }, 10000));
    const QRect cRect(QPoint(cMatch.captured(1).toInt(), cMatch.captured(2).toInt()),
                      QPoint(cMatch.captured(3).toInt() - 1, cMatch.captured(4).toInt() - 1));
    QVERIFY(cRect.width() > 200 && cRect.height() > 200);

    // Something worth a look: the live animation, the credits, the colour bar.
    const auto colours = [&] {
        const QImage cShot = m_cServer.grab().copy(cRect);
        QSet<QRgb> vColours;
        for (int y = 0; y < cShot.height(); y += 2)
            for (int x = 0; x < cShot.width(); x += 2)
                vColours.insert(cShot.pixel(x, y));
        return vColours.size();
    };
    QVERIFY(waitUntil([&] { return colours() > 200; }, 10000));
    // The pointer over the dialog is seen: the saver's hidden pointer is not
    // a blind spot of the check.
    QCOMPARE(m_cServer.xdotool(
                 {"mousemove", QString::number(cRect.center().x()), QString::number(cRect.bottom() - 10)}),
             0);
    QVERIFY(waitUntil([&] { return cursorIsDrawn(m_cServer.display()); }, 5000));

    for (const QString& sKey : keys) {
        QCOMPARE(m_cServer.xdotool({"key", sKey}), 0);
        QTest::qWait(200);
    }
    QCOMPARE(cHost.command("exit 10000"), QString("0"));
    QCOMPARE(dialogKeys(sIni), QStringLiteral("%1 %2 1 false").arg(particle).arg(mode));
}

QTEST_GUILESS_MAIN(TestWinDialog)
#include "tst_win_dialog.moc"
