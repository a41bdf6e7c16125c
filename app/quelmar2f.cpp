/*
 * Builds on QtSystem, which is given the parent widget.
 */
#include "quelmar2f.h"

Quelmar2F::Quelmar2F(const int& _iHost, QWidget* parent)
    : QtSystem(parent)
{
    Q_UNUSED(_iHost);
}

Quelmar2F::~Quelmar2F() = default;
