// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The quelmar-render program: reads its command line, renders one still on
// the offscreen platform and returns the exit status (0 done, 2 any error,
// with one line on stderr).
class CRenderTool
{
public:
    int run(int _iArgc, char** _pArgv);
};
