/*
 * Declares a QDialog that adds only its constructor and destructor.
 */
#pragma once

#include <QDialog>

// The settings dialog.
class Quelmar3F : public QDialog
{
    Q_OBJECT

public:
    explicit Quelmar3F(QWidget* parent = nullptr);
    ~Quelmar3F() override;
};
