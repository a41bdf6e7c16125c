// SPDX-License-Identifier: GPL-3.0-or-later
#include "ccolorscale.h"
#include "pixels.h"
#include "qtcomboboxscale.h"

#include <QApplication>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

// Tests the colour scale combo box: where the bar goes beside a name, what the entries hold, and
// which scale is painted in the closed box and in the list. The geometry runs from a table of rows
// and needs no widget; the two painting tests draw into images and compare single pixels with the
// known ends of a scale. The scale is declared before the box that points to it, so it outlives
// the box.
class TestComboBoxScale : public QObject
{
    Q_OBJECT

private slots:
    void barRect_data();
    void barRect();
    void items();
    void closedBarFollowsStoredIndex();
    void listBarsAlignedAfterWidestName();
};

void TestComboBoxScale::barRect_data()
{
    QTest::addColumn<QRect>("field");
    QTest::addColumn<int>("text");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QRect>("expected");
    // The gap after the text is dpi / 15 in whole pixels: 96 / 15 = 6, so the bar starts at 3 + 40
    // + 6 + 1 = 50. The field's last column is 102, so the bar ends at 101 and is 52 wide.
    QTest::newRow("closed box, 3,3 100x16, text 40, 96 dpi")
        << QRect(3, 3, 100, 16) << 40 << 96 << QRect(50, 4, 52, 14);
    QTest::newRow("list item, 0,0 200x20, widest 70, 96 dpi")
        << QRect(0, 0, 200, 20) << 70 << 96 << QRect(77, 1, 122, 18);
    QTest::newRow("list item, 0,0 200x20, widest 70, 192 dpi")
        << QRect(0, 0, 200, 20) << 70 << 192 << QRect(83, 1, 116, 18);
    // 110 / 15 is 7.33, of which 7 counts: the bar starts at 70 + 7 + 1 = 78.
    QTest::newRow("gap truncated, 0,0 200x20, widest 70, 110 dpi")
        << QRect(0, 0, 200, 20) << 70 << 110 << QRect(78, 1, 121, 18);
    // The bar would start at 47 but has to end at 38, so its width is 38 - 47 + 1 = -8. The
    // negative width comes back as it is, not clamped to 0.
    QTest::newRow("too narrow, 0,0 40x10, text 40, 96 dpi")
        << QRect(0, 0, 40, 10) << 40 << 96 << QRect(47, 1, -8, 8);
}

void TestComboBoxScale::barRect()
{
    QFETCH(QRect, field);
    QFETCH(int, text);
    QFETCH(int, dpi);
    QFETCH(QRect, expected);
    const QRect cBar = QtComboBoxScale::barRect(field, text, dpi);
    QCOMPARE(cBar, expected);
    if (expected.width() > 0) {
        // One pixel inside the field on the right, top and bottom.
        QCOMPARE(cBar.right(), field.right() - 1);
        QCOMPARE(cBar.top(), field.top() + 1);
        QCOMPARE(cBar.bottom(), field.bottom() - 1);
    }
}

void TestComboBoxScale::items()
{
    CColorScale cScale;
    QtComboBoxScale cBox(&cScale, nullptr);
    // The order matters as much as the names: a row number is also the index that createStops()
    // takes.
    const QStringList vNames = {"Blue",    "Flame", "Grass", "Green",       "Lightness", "Prism",
                                "Rainbow", "Red",   "Rose",  "Temperature", "Water",     "Waves"};
    QCOMPARE(cBox.count(), 12);
    for (int i = 0; i < cBox.count(); ++i) {
        QCOMPARE(cBox.itemText(i), vNames.at(i));
        QVERIFY(cBox.itemIcon(i).isNull());
        QVERIFY(!cBox.itemData(i).isValid());
    }
    // listBarsAlignedAfterWidestName() casts to this type without a check, so the type is proved
    // here.
    auto* pDelegate = dynamic_cast<QtComboBoxScale::MyItemDelegate*>(cBox.itemDelegate());
    QVERIFY(pDelegate);
    // A combo box does not own a delegate set on it; being its child is what gets the delegate
    // deleted with it.
    QCOMPARE(pDelegate->parent(), &cBox);
    // The box only shows the scale: building it changes nothing.
    QCOMPARE(cScale.getIndex(), 6);
}

void TestComboBoxScale::closedBarFollowsStoredIndex()
{
    CColorScale cScale;
    // Scale and box start on the same index, so the first picture fits either of them. Only the
    // change to 4 below tells which one the bar follows.
    cScale.setIndex(1);
    QtComboBoxScale cBox(&cScale, nullptr);
    cBox.setCurrentIndex(1);
    cBox.resize(300, cBox.sizeHint().height());
    const QRect cBar = cBox.closedBarRect(cBox.fontMetrics());
    QVERIFY2(cBar.width() > 40, "the bar has room beside the text");
    // A few pixels inside each end of the bar, on its middle row.
    const QPoint cLeft(cBar.left() + 3, cBar.center().y());
    const QPoint cRight(cBar.right() - 3, cBar.center().y());

    QImage cImage = cBox.grab().toImage();
    QVERIFY(distance(cImage.pixel(cLeft), 0xFF000000u) < 32);  // "Flame" starts black
    QVERIFY(distance(cImage.pixel(cRight), 0xFFFF0000u) < 16); // and ends red

    // The scale changes behind the box's back: the bar shows the stored index.
    cScale.setIndex(4);
    cImage = cBox.grab().toImage();
    // The box still has "Flame" selected, so a white left end can come only from the scale's own
    // index.
    QCOMPARE(cBox.currentIndex(), 1);
    QVERIFY(distance(cImage.pixel(cLeft), 0xFFFFFFFFu) < 32); // "Lightness" starts white
    QVERIFY(distance(cImage.pixel(cRight), 0xFFFF0000u) < 40);

    // Outlined in the palette's text colour.
    const QRgb iPen = cBox.palette().color(QPalette::WindowText).rgb();
    QCOMPARE(cImage.pixel(cBar.left(), cBar.center().y()), iPen);
    QCOMPARE(cImage.pixel(cBar.center().x(), cBar.top()), iPen);
}

void TestComboBoxScale::listBarsAlignedAfterWidestName()
{
    CColorScale cScale;
    QtComboBoxScale cBox(&cScale, nullptr);
    auto* pDelegate = static_cast<QtComboBoxScale::MyItemDelegate*>(cBox.itemDelegate());
    const QRgb iPen = cBox.palette().color(QPalette::WindowText).rgb();

    // Paint "Blue" (short name) and "Temperature" (the widest) into 96 dpi
    // images: both bars begin at the same place, after the widest name.
    int iBarLeft = -1;
    // Rows 0, 9 and 11 are "Blue", "Temperature" and "Waves".
    for (const int iRow : {0, 9, 11}) {
        QImage cImage(200, 20, QImage::Format_ARGB32);
        cImage.fill(Qt::white);
        QPainter cPainter(&cImage);
        // The expected bar below is written with 96 / 15, so it holds only for an image of this
        // dpi.
        QCOMPARE(cImage.logicalDpiX(), 96);
        int iWidest = 0;
        for (int i = 0; i < cBox.count(); ++i)
            iWidest = std::max(iWidest, cPainter.fontMetrics().horizontalAdvance(cBox.itemText(i)));
        QCOMPARE(pDelegate->widestText(cPainter.fontMetrics()), iWidest);
        QStyleOptionViewItem cOption;
        cOption.rect = QRect(0, 0, 200, 20);
        cOption.palette = cBox.palette();
        // The option carries the painter's own font, so the delegate and the expected bar measure
        // the names alike.
        cOption.font = cPainter.font();
        cOption.fontMetrics = cPainter.fontMetrics();
        const QModelIndex cIndex = cBox.model()->index(iRow, 0);
        pDelegate->paint(&cPainter, cOption, cIndex);
        cPainter.end();

        // With a widest name of 70 pixels this is 77,1 122x18, the same as the "widest 70, 96 dpi"
        // row of barRect_data().
        const QRect cBar(iWidest + 96 / 15 + 1, 1, 200 - iWidest - 96 / 15 - 2, 18);
        if (iBarLeft < 0)
            iBarLeft = cBar.left();
        QCOMPARE(cBar.left(), iBarLeft);
        QCOMPARE(cImage.pixel(cBar.left(), 10), iPen);
        QCOMPARE(cImage.pixel(cBar.left() - 1, 10), 0xFFFFFFFFu);
        // A one-pixel pen draws the right side of a rectangle at left + width, one column past
        // QRect::right().
        QCOMPARE(cImage.pixel(cBar.right() + 1, 10), iPen);
        // The fill is the item's own scale (not the box's): its right end.
        const CColorScale::StopList vStops = CColorScale::createStops(iRow);
        QVERIFY2(distance(cImage.pixel(cBar.right() - 1, 10), vStops.back().m_iColor) < 24,
                 qPrintable(cBox.itemText(iRow)));
    }
}

QTEST_MAIN(TestComboBoxScale)
#include "tst_comboboxscale.moc"
