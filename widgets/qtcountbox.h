// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSpinBox>

// The dialog's particle count in figures. A typed number past the maximum is
// taken whole and entered as the maximum, where a plain spin box would drop
// the keystroke that crosses it and enter a tenth of what was typed. A count
// that cannot be entered at all (empty, or below the minimum) is refused
// where the user sees it: a tip beside the box names the range, and Return
// stays in the box instead of pressing the dialog's OK.
class QtCountBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit QtCountBox(QWidget* parent = nullptr);

    // Whether the text as typed would be entered, possibly as the maximum.
    bool isEnterable() const;

protected:
    QValidator::State validate(QString& _sText, int& _iPosition) const override;
    void fixup(QString& _sText) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The typed number, group separators allowed; false when there is none.
    bool typed(const QString& _sText, qlonglong* _pValue) const;
    void refuse();
};
