#pragma once

#include "qtsystem.h"

// The full-screen saver on one screen.
class Quelmar1F : public QtSystem
{
    Q_OBJECT

public:
    explicit Quelmar1F(QWidget* parent = nullptr);
    ~Quelmar1F() override;
};
