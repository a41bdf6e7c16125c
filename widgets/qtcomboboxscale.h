// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QComboBox>
#include <QStyledItemDelegate>

class CColorScale;
class QStandardItemModel;

// A combo box listing the twelve colour scales by name. The closed box paints
// a bar of the scale's stored index after the current text; every item of the
// open list paints a bar of its own scale, all bars starting after the widest
// name. The box never changes the scale itself: its owner passes every change
// of the current row on to the scale.
class QtComboBoxScale : public QComboBox
{
    Q_OBJECT

public:
    // Paints one item of the open list: its bar, then its text over it.
    class MyItemDelegate : public QStyledItemDelegate
    {
    public:
        explicit MyItemDelegate(QtComboBoxScale* _pComboBox);
        ~MyItemDelegate() override;

        void paint(QPainter* _pPainter, const QStyleOptionViewItem& _cOption,
                   const QModelIndex& _cIndex) const override;

        // The widest item text in these metrics, in pixels; 0 without items.
        int widestText(const QFontMetrics& _cMetrics) const;

    private:
        QtComboBoxScale* m_pComboBox;
        // The item texts, kept only to measure the widest one.
        QStandardItemModel* m_pModel;
    };

    // _pColorScale is not owned and must outlive the box.
    QtComboBoxScale(CColorScale* _pColorScale, QWidget* _pParent);
    ~QtComboBoxScale() override;

    CColorScale* colorScale() const { return m_pColorScale; }

    // The bar beside a text _iTextWidth pixels wide in the field _cField: it
    // starts a gap of a fifteenth of an inch (at _iDpiX dots per inch) plus one
    // pixel after the text and stays one pixel inside the field on the other
    // three sides. A field too narrow gives a zero or negative width.
    static QRect barRect(const QRect& _cField, const int& _iTextWidth, const int& _iDpiX);
    // The bar of the closed box in a painter font with these metrics.
    QRect closedBarRect(const QFontMetrics& _cMetrics) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CColorScale* m_pColorScale;
};
