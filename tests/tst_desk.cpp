// SPDX-License-Identifier: GPL-3.0-or-later
// How the saver lays its animations over a desk's monitors in each way of
// using them, and the monitors a user writes on a command line.

#include "cdesk.h"
#include "coptiontable.h"

#include <QtTest>

using CMonitors = QVector<CDesk::CMonitor>;
// Checks how CDesk spreads animations over monitors and how it reads monitors from a line of text.
// The two text() helpers turn layouts and monitor lists into short strings, so a table row can
// state the whole expected result and a failed comparison shows it readably. The layout tests run
// lay() and bounds() on the same monitors; the parser tests cover lines to be read and lines to be
// refused. The list type is registered as a metatype so that a table column can hold it.
Q_DECLARE_METATYPE(CMonitors)

namespace {

// Makes a monitor that is not the primary one unless told so.
CDesk::CMonitor monitor(const QRect& _cRect, const bool& _bPrimary = false)
{
    CDesk::CMonitor cMonitor;
    cMonitor.m_cRect = _cRect;
    cMonitor.m_bPrimary = _bPrimary;
    return cMonitor;
}

// "640x480:0 1280x1024:1 / 0@0,0 - 1@0,0": each animation's size and the
// first monitor showing it, then each monitor's animation and its corner in
// that animation's frame ("-" for black).
QString text(const CDesk::CLayout& _cLayout)
{
    QStringList vAnimations, vViews;
    for (int i = 0; i < _cLayout.m_vAnimations.size(); ++i)
        vAnimations << QStringLiteral("%1x%2:%3")
                           .arg(_cLayout.m_vAnimations.at(i).width())
                           .arg(_cLayout.m_vAnimations.at(i).height())
                           .arg(_cLayout.m_vFirst.value(i, -1));
    for (const CDesk::CView& cView : _cLayout.m_vViews)
        vViews << (cView.m_iAnimation < 0 ? QStringLiteral("-")
                                          : QStringLiteral("%1@%2,%3")
                                                .arg(cView.m_iAnimation)
                                                .arg(cView.m_cOrigin.x())
                                                .arg(cView.m_cOrigin.y()));
    // A list of first monitors that is too short shows as -1 above; one that is too long would go
    // unnoticed without this.
    if (_cLayout.m_vFirst.size() != _cLayout.m_vAnimations.size())
        vAnimations << QStringLiteral("(first monitors do not match)");
    return vAnimations.join(QLatin1Char(' ')) + QStringLiteral(" / ") + vViews.join(QLatin1Char(' '));
}

// "1920x1080+0+0* 1280x1024-1280+0": "*" marks the primary monitor.
QString text(const CMonitors& _vMonitors)
{
    QStringList vParts;
    // The sign is written apart from the digits, so 0 becomes "+0" and -1280 becomes "-1280".
    const auto offset = [](const int& _i) {
        return (_i < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::abs(_i));
    };
    for (const CDesk::CMonitor& c : _vMonitors)
        vParts << QStringLiteral("%1x%2%3%4%5")
                      .arg(c.m_cRect.width())
                      .arg(c.m_cRect.height())
                      .arg(offset(c.m_cRect.x()), offset(c.m_cRect.y()))
                      .arg(c.m_bPrimary ? QStringLiteral("*") : QString());
    return vParts.join(QLatin1Char(' '));
}

} // namespace

class TestDesk : public QObject
{
    Q_OBJECT

private slots:
    void lay_data();
    void lay();
    void parse_data();
    void parse();
};

void TestDesk::lay_data()
{
    QTest::addColumn<CMonitors>("monitors");
    QTest::addColumn<int>("how");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QSize>("bounds");

    const int iEach = COptionTable::MonitorsEach, iSame = COptionTable::MonitorsSame,
              iSpan = COptionTable::MonitorsSpan, iMain = COptionTable::MonitorsMain;
    // Adds four rows for one desk, one for each way of using it. The layouts must come in the
    // order of vHow: each, same, span, main. The bounds do not depend on the way, so they are
    // given once.
    const auto desk = [&](const char* _pName, const CMonitors& _vMonitors, const QSize& _cBounds,
                          const QStringList& _vLayouts) {
        const int vHow[4] = {iEach, iSame, iSpan, iMain};
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s, %s", _pName, qPrintable(COptionTable::monitors().m_vNames.at(vHow[i])))
                << _vMonitors << vHow[i] << _vLayouts.at(i) << _cBounds;
    };

    // "Same" shows one animation on both monitors. "Span" makes one of 1280x480, where the second
    // monitor looks in from x = 640. "Main" leaves the second monitor black.
    desk("two equal", {monitor({0, 0, 640, 480}, true), monitor({640, 0, 640, 480})}, QSize(1280, 480),
         {"640x480:0 640x480:1 / 0@0,0 1@0,0", "640x480:0 / 0@0,0 0@0,0", "1280x480:0 / 0@0,0 0@640,0",
          "640x480:0 / 0@0,0 -"});
    // "Same" shares an animation only between monitors of equal size, so here it gives the result
    // of "each".
    desk("unequal", {monitor({0, 0, 1920, 1080}, true), monitor({1920, 0, 1280, 1024})}, QSize(3200, 1080),
         {"1920x1080:0 1280x1024:1 / 0@0,0 1@0,0", "1920x1080:0 1280x1024:1 / 0@0,0 1@0,0",
          "3200x1080:0 / 0@0,0 0@1920,0", "1920x1080:0 / 0@0,0 -"});
    // The first left of 0, the third lower: the desk starts at -1280.
    desk("three, one left of 0",
         {monitor({-1280, 0, 1280, 1024}), monitor({0, 0, 1920, 1080}, true), monitor({1920, 200, 800, 600})},
         QSize(4000, 1080),
         {"1280x1024:0 1920x1080:1 800x600:2 / 0@0,0 1@0,0 2@0,0",
          "1280x1024:0 1920x1080:1 800x600:2 / 0@0,0 1@0,0 2@0,0", "4000x1080:0 / 0@0,0 0@1280,0 0@3200,200",
          "1920x1080:1 / - 0@0,0 -"});
    // Equal monitors apart share one animation; the primary is the middle one.
    desk("primary in the middle",
         {monitor({0, 0, 1280, 1024}), monitor({1280, 0, 1920, 1080}, true), monitor({3200, 0, 1280, 1024})},
         QSize(4480, 1080),
         {"1280x1024:0 1920x1080:1 1280x1024:2 / 0@0,0 1@0,0 2@0,0",
          "1280x1024:0 1920x1080:1 / 0@0,0 1@0,0 0@0,0", "4480x1080:0 / 0@0,0 0@1280,0 0@3200,0",
          "1920x1080:1 / - 0@0,0 -"});
    // Without a primary monitor, "main" takes the first one.
    desk("no primary", {monitor({0, 0, 800, 600}), monitor({800, 0, 1024, 768})}, QSize(1824, 768),
         {"800x600:0 1024x768:1 / 0@0,0 1@0,0", "800x600:0 1024x768:1 / 0@0,0 1@0,0",
          "1824x768:0 / 0@0,0 0@800,0", "800x600:0 / 0@0,0 -"});
    // The primary has no pixels: black, outside the desk, not the main one.
    desk("an empty primary between two",
         {monitor({0, 0, 640, 480}), monitor({640, 0, 0, 0}, true), monitor({1280, 0, 640, 480})},
         QSize(1920, 480),
         {"640x480:0 640x480:2 / 0@0,0 - 1@0,0", "640x480:0 / 0@0,0 - 0@0,0", "1920x480:0 / 0@0,0 - 0@1280,0",
          "640x480:0 / 0@0,0 - -"});
    // With no monitors both halves of the text are empty and only the separator is left.
    QTest::newRow("no monitors, span") << CMonitors() << iSpan << " / " << QSize(0, 0);
    // 7 is none of the four ways; it must give the layout of "each".
    QTest::newRow("a value of no way, as each")
        << CMonitors{monitor({0, 0, 640, 480}, true), monitor({640, 0, 640, 480})} << 7
        << "640x480:0 640x480:1 / 0@0,0 1@0,0" << QSize(1280, 480);
}

void TestDesk::lay()
{
    QFETCH(CMonitors, monitors);
    QFETCH(int, how);
    QFETCH(QString, layout);
    QFETCH(QSize, bounds);
    QCOMPARE(text(CDesk::lay(monitors, how)), layout);
    // Only the size is compared; where the desk starts shows in the corners of the "span" layouts.
    QCOMPARE(CDesk::bounds(monitors).size(), bounds);
}

void TestDesk::parse_data()
{
    // What the line reads as; null where it is refused.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("monitors");
    // The line does not say which monitor is primary: the first one written becomes it.
    QTest::newRow("two") << "1920x1080+0+0,1280x1024+1920+0"
                         << "1920x1080+0+0* 1280x1024+1920+0";
    // An offset left of 0 may be written "+-640" or "-640", and blanks around the commas are
    // skipped.
    QTest::newRow("left of 0 both ways, spaces") << " 640x480+-640+0 , 640x480-640-480,640x480+0+0"
                                                 << "640x480-640+0* 640x480-640-480 640x480+0+0";
    // Seven digits are the most a number may have; 12345678 below is refused.
    QTest::newRow("seven digits") << "9999999x1+9999999+0"
                                  << "9999999x1+9999999+0*";
    // Near misses: a missing offset, an empty entry after a comma, a side of 0, a capital X, a
    // wrong separator, doubled signs and a third offset. "+-" is allowed, but "--" and "-+" are
    // not.
    for (const char* pBad : {"", ",", "1920x1080", "1920x1080+0", "1920x1080+0+0,", "0x1080+0+0",
                             "1920x0+0+0", "1920X1080+0+0", "axb+0+0", "1920x1080+0+0;640x480+1920+0",
                             "12345678x1+0+0", "1x1--5+0", "1x1-+5+0", "1x1+5+0+0", "-1x1+0+0"})
        QTest::addRow("bad: \"%s\"", pBad) << pBad << QString();
    // The reason stays on one line.
    QTest::newRow("bad: a line break") << "640x480+0\n+0" << QString();
}

void TestDesk::parse()
{
    QFETCH(QString, line);
    QFETCH(QString, monitors);
    CMonitors vMonitors;
    QString sError;
    QCOMPARE(CDesk::parse(line, vMonitors, sError), !monitors.isNull());
    if (monitors.isNull()) {
        // One bad entry refuses the whole line: "1920x1080+0+0," starts with a good monitor, yet
        // the list must stay empty.
        QVERIFY(vMonitors.isEmpty());
        // The line break is in the refused text itself, so a reason that quotes it must not pass
        // it on.
        QVERIFY(!sError.isEmpty() && !sError.contains(QLatin1Char('\n')));
    } else {
        QCOMPARE(text(vMonitors), monitors);
    }
}

QTEST_APPLESS_MAIN(TestDesk)
#include "tst_desk.moc"
