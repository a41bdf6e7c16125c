// SPDX-License-Identifier: GPL-3.0-or-later
#include "crendertool.h"

// Hands the arguments to CRenderTool and returns its exit status.
int main(int argc, char** argv)
{
    CRenderTool cTool;
    return cTool.run(argc, argv);
}
