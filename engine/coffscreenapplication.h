// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGuiApplication>

// The application object of a program that draws with no display (the render
// tool, the benchmark): a QGuiApplication on Qt's offscreen platform, given
// only the program's name besides, so that Qt takes none of the program's
// arguments for its own options and needs no display.
class COffscreenApplication
{
public:
    explicit COffscreenApplication(char* _pProgram);
    COffscreenApplication(const COffscreenApplication&) = delete;
    COffscreenApplication& operator=(const COffscreenApplication&) = delete;

private:
    // Qt keeps the count and the words for the application's life.
    char m_aPlatform[10] = "-platform";
    char m_aOffscreen[10] = "offscreen";
    char* m_aArgv[4];
    int m_iArgc = 3;
    QGuiApplication m_cApplication;
};
