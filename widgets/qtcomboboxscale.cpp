// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtcomboboxscale.h"

#include "ccolorscale.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionComboBox>

// Offers the colour scales in a combo box, with a gradient bar beside each name. The closed box
// shows the gradient of the scale object it was given, while the delegate draws each list row's
// gradient by row index. Both place the bar through barRect(). The names have to be added before
// the delegate is made, as its constructor copies them.
QtComboBoxScale::QtComboBoxScale(CColorScale* _pColorScale, QWidget* _pParent)
    : QComboBox(_pParent), m_pColorScale(_pColorScale)
{
    for (int i = 0; i < CColorScale::Count; ++i)
        addItem(CColorScale::name(i));
    setItemDelegate(new MyItemDelegate(this));
}

QtComboBoxScale::~QtComboBoxScale() = default;

// The margin grows with the resolution. At 96 dpi it is 6, so a 200x20 field at 0,0 with text 80
// wide gets a bar at 87,1 of 112x18.
QRect QtComboBoxScale::barRect(const QRect& _cField, const int& _iTextWidth, const int& _iDpiX)
{
    const int m = _iDpiX / 15;
    return QRect(_cField.left() + _iTextWidth + m + 1, _cField.top() + 1,
                 _cField.width() - _iTextWidth - m - 2, _cField.height() - 2);
}

QRect QtComboBoxScale::closedBarRect(const QFontMetrics& _cMetrics) const
{
    // A plain option on the widget's own rectangle, without the widget, so
    // the field does not depend on the box's current state.
    QStyleOptionComboBox cOption;
    cOption.rect = QRect(QPoint(0, 0), size());
    const QRect cField =
        style()->subControlRect(QStyle::CC_ComboBox, &cOption, QStyle::SC_ComboBoxEditField, nullptr);
    return barRect(cField, _cMetrics.horizontalAdvance(currentText()), logicalDpiX());
}

void QtComboBoxScale::paintEvent(QPaintEvent* event)
{
    // The style paints first; in the other order it could cover the bar.
    QComboBox::paintEvent(event);
    QPainter cPainter(this);
    const QRect cBar = closedBarRect(cPainter.fontMetrics());
    // The stored index, not the current row: the scale is what the preview shows.
    cPainter.setBrush(m_pColorScale->gradient(cBar));
    cPainter.setPen(QPen(QBrush(palette().color(QPalette::WindowText)), 1, Qt::SolidLine));
    cPainter.drawRect(cBar);
}

QtComboBoxScale::MyItemDelegate::MyItemDelegate(QtComboBoxScale* _pComboBox)
    : QStyledItemDelegate(_pComboBox), m_pComboBox(_pComboBox)
{
    // widestText() walks the combo box's count over this copy, so both have to keep the same rows.
    m_pModel = new QStandardItemModel(this);
    m_pModel->setColumnCount(1);
    m_pModel->setRowCount(m_pComboBox->count());
    for (int i = 0; i < m_pComboBox->count(); ++i)
        m_pModel->setItem(i, 0, new QStandardItem(m_pComboBox->itemText(i)));
}

QtComboBoxScale::MyItemDelegate::~MyItemDelegate() = default;

// One width for the whole list makes the bars of all rows start at the same x.
int QtComboBoxScale::MyItemDelegate::widestText(const QFontMetrics& _cMetrics) const
{
    int iWidest = 0;
    for (int i = 0; i < m_pComboBox->count(); ++i)
        iWidest = std::max(iWidest, _cMetrics.horizontalAdvance(m_pModel->item(i, 0)->text()));
    return iWidest;
}

void QtComboBoxScale::MyItemDelegate::paint(QPainter* _pPainter, const QStyleOptionViewItem& _cOption,
                                            const QModelIndex& _cIndex) const
{
    const QRect cBar =
        barRect(_cOption.rect, widestText(_pPainter->fontMetrics()), _pPainter->device()->logicalDpiX());
    // Keeps the bar's brush and pen out of the base class's painting below.
    _pPainter->save();
    _pPainter->setBrush(CColorScale::gradient(cBar, _cIndex.row()));
    _pPainter->setPen(QPen(QBrush(m_pComboBox->palette().color(QPalette::WindowText)), 1, Qt::SolidLine));
    _pPainter->drawRect(cBar);
    _pPainter->restore();
    // The text, and the selection or hover look, go over the bar.
    QStyledItemDelegate::paint(_pPainter, _cOption, _cIndex);
}
