// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtcountbox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>

// Lets a spin box hold an over-large number while it is typed and turns it into the maximum on
// entry. validate() keeps such text alive as Intermediate, and fixup() rewrites it. isEnterable()
// runs both on a copy of the text, so the key and focus handlers can decide before the base class
// acts.
QtCountBox::QtCountBox(QWidget* parent) : QSpinBox(parent)
{}

bool QtCountBox::typed(const QString& _sText, qlonglong* _pValue) const
{
    bool bOk = false;
    *_pValue = locale().toLongLong(_sText.trimmed(), &bOk);
    return bOk;
}

QValidator::State QtCountBox::validate(QString& _sText, int& _iPosition) const
{
    const QValidator::State eState = QSpinBox::validate(_sText, _iPosition);
    qlonglong iValue = 0;
    // Compared in 64 bits, so with a maximum of 1000 even 5000000000 is seen as too large; longer
    // digit strings fail to parse and stay Invalid.
    if (eState == QValidator::Invalid && typed(_sText, &iValue) && iValue > maximum())
        return QValidator::Intermediate;
    return eState;
}

void QtCountBox::fixup(QString& _sText) const
{
    qlonglong iValue = 0;
    if (typed(_sText, &iValue) && iValue > maximum())
        _sText = textFromValue(maximum());
}

bool QtCountBox::isEnterable() const
{
    QString sText = lineEdit()->text();
    int iPosition = 0;
    if (validate(sText, iPosition) == QValidator::Acceptable)
        return true;
    // Empty or too small a number passes fixup() unchanged, so the second check refuses it again.
    fixup(sText);
    return validate(sText, iPosition) == QValidator::Acceptable;
}

void QtCountBox::refuse()
{
    QApplication::beep();
    QToolTip::showText(mapToGlobal(QPoint(0, height())),
                       QStringLiteral("A count from %1 to %2")
                           .arg(locale().toString(minimum()), locale().toString(maximum())),
                       this);
}

void QtCountBox::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isEnterable()) {
        // Not passed on: the dialog's OK would store the count shown before.
        refuse();
        selectAll();
        event->accept();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void QtCountBox::focusOutEvent(QFocusEvent* event)
{
    // The box goes back to the count entered before, as a spin box does;
    // the tip says why.
    if (!isEnterable())
        refuse();
    // Runs after the check: it resets refused text, and isEnterable() would then find nothing to
    // refuse.
    QSpinBox::focusOutEvent(event);
}
