/*
 * Passes the parent to QtSystem and adds no state.
 */
#include "quelmar1f.h"

Quelmar1F::Quelmar1F(QWidget* parent)
    : QtSystem(parent)
{
}

Quelmar1F::~Quelmar1F() = default;
