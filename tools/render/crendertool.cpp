// SPDX-License-Identifier: GPL-3.0-or-later
#include "crendertool.h"

#include "coffscreenapplication.h"
#include "crender.h"
#include "crenderoptions.h"
#include "quelmarversion.h"

#include <QStringList>

#include <cstdio>

namespace {

// Qt's own warnings (an image that cannot be allocated, say) would break the
// promise of exactly one line on stderr for an error: the tool says it itself.
void quietHandler(QtMsgType _eType, const QMessageLogContext&, const QString& _sMessage)
{
    if (_eType == QtCriticalMsg || _eType == QtFatalMsg)
        std::fprintf(stderr, "quelmar-render: %s\n", qPrintable(_sMessage));
}

} // namespace

int CRenderTool::run(int _iArgc, char** _pArgv)
{
    // Our own arguments go to our parser only; the application gets just the
    // platform, so no display is needed and none of Qt's options sneak in.
    QStringList vArguments;
    for (int i = 0; i < _iArgc; ++i)
        vArguments << QString::fromLocal8Bit(_pArgv[i]);
    qInstallMessageHandler(quietHandler);
    const COffscreenApplication cApplication(_pArgv[0]);

    CRenderOptions cOptions;
    if (!cOptions.parse(vArguments)) {
        std::fprintf(stderr, "quelmar-render: %s\n", qPrintable(cOptions.error()));
        return 2;
    }
    if (cOptions.helpRequested()) {
        std::fputs(qPrintable(CRenderOptions::helpText()), stdout);
        return 0;
    }
    if (cOptions.versionRequested()) {
        std::puts("quelmar-render " QUELMAR_VERSION);
        return 0;
    }
    CRender cRender(cOptions);
    cRender.setProgress(true);
    return cRender.run();
}
