// SPDX-License-Identifier: GPL-3.0-or-later
#include "renderedframe.h"

#include "cparticlesystem.h"
#include "crender.h"
#include "renderline.h"

// Has CRenderOptions parse a command line built by renderArguments(), then runs CRender on the
// result. A refused option or a failed simulation both end in a null image.
QImage renderedFrame(const QSize& _cSize, const int& _iMode, const int& _iScale, const int& _iParticles,
                     const unsigned& _iSeed, const int& _iFrames)
{
    CRenderOptions cOptions;
    if (!cOptions.parse(QStringList{QStringLiteral("quelmar-render")} +
                        renderArguments(_cSize, _iMode, _iScale, _iParticles, _iSeed, _iFrames, 1) +
                        QStringList{QStringLiteral("--out"), QStringLiteral("unused.png")}))
        return QImage();
    CRender cRender(cOptions);
    if (!cRender.simulate())
        return QImage();
    // Returned by value, so the image remains valid after cRender, which is local, is destroyed.
    return cRender.system()->getImage()->convertToFormat(QImage::Format_RGB32);
}
