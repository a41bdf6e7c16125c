/*
 * Sets up a dialog with title bar and system menu.
 */
#include "quelmar3f.h"

Quelmar3F::Quelmar3F(QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
}

Quelmar3F::~Quelmar3F() = default;
