#pragma once

#include "qtsystem.h"

// The live preview inside a window of the screen-saver host.
class Quelmar2F : public QtSystem
{
    Q_OBJECT

public:
    Quelmar2F(const int& _iHost, QWidget* parent = nullptr);
    ~Quelmar2F() override;
};
