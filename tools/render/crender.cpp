// SPDX-License-Identifier: GPL-3.0-or-later
#include "crender.h"

#include "cparticle.h"
#include "crandom.h"
#include "qtsystem.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

#include <charconv>
#include <cstdio>

CRender::CRender(const CRenderOptions& _cOptions) : m_cOptions(_cOptions), m_bProgress(false)
{}

CRender::~CRender() = default;

bool CRender::writeState(const QtSystem& _cSystem, QIODevice& _cDevice)
{
    // std::to_chars ignores the locale, unlike printf once QApplication has
    // called setlocale().
    QByteArray cBuffer("x,y,vx,vy\n");
    char aNumber[32];
    const auto append = [&](const double& _dValue, const char& _cEnd) {
        const std::to_chars_result cResult =
            std::to_chars(aNumber, aNumber + sizeof aNumber, _dValue, std::chars_format::general, 17);
        cBuffer.append(aNumber, static_cast<int>(cResult.ptr - aNumber));
        cBuffer.append(_cEnd);
    };
    for (const CParticle* pParticle : _cSystem.particles()) {
        append(pParticle->getX(), ',');
        append(pParticle->getY(), ',');
        append(pParticle->getVx(), ',');
        append(pParticle->getVy(), '\n');
        if (cBuffer.size() >= (1 << 16)) {
            if (_cDevice.write(cBuffer) != cBuffer.size())
                return false;
            cBuffer.clear();
        }
    }
    return _cDevice.write(cBuffer) == cBuffer.size();
}

bool CRender::fail(const QString& _sError)
{
    m_sError = _sError;
    return false;
}

bool CRender::simulate()
{
    const QSize cSize = m_cOptions.size();
    m_pSystem = QtSystem::createHeadless(cSize);
    if (!m_pSystem)
        return fail(
            QStringLiteral("cannot allocate an image of %1x%2").arg(cSize.width()).arg(cSize.height()));
    // Mode and scale change no particle while the population is empty.
    m_pSystem->setMode(m_cOptions.mode());
    m_pSystem->setScale(m_cOptions.scale());
    m_pSystem->setThreads(m_cOptions.threads());
    CRandom::srand(m_cOptions.seed());
    m_pSystem->setParticle(m_cOptions.particles());

    QElapsedTimer cClock;
    cClock.start();
    qint64 iNextReport = 3000;
    const int iFrames = m_cOptions.frames();
    for (int i = 1; i <= iFrames; ++i) {
        m_pSystem->step();
        if (m_bProgress && cClock.elapsed() >= iNextReport) {
            std::fprintf(stderr, "quelmar-render: frame %d of %d\n", i, iFrames);
            std::fflush(stderr);
            iNextReport = cClock.elapsed() + 3000;
        }
    }
    return true;
}

bool CRender::write()
{
    const QString sOut = m_cOptions.outPath();
    const QString sState = m_cOptions.statePath();
    // Both files are finished in temporary files first; only then are they
    // renamed into place.
    QSaveFile cImage(sOut);
    if (!cImage.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(sOut, cImage.errorString()));
    if (!m_pSystem->getImage()->save(&cImage, "PNG"))
        return fail(QStringLiteral("cannot write %1: %2").arg(sOut, cImage.errorString()));
    std::unique_ptr<QSaveFile> pState;
    if (!sState.isEmpty()) {
        pState = std::make_unique<QSaveFile>(sState);
        if (!pState->open(QIODevice::WriteOnly) || !writeState(*m_pSystem, *pState))
            return fail(QStringLiteral("cannot write %1: %2").arg(sState, pState->errorString()));
    }
    if (!cImage.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(sOut, cImage.errorString()));
    if (pState && !pState->commit()) {
        // Half a result is no result.
        QFile::remove(sOut);
        return fail(QStringLiteral("cannot write %1: %2").arg(sState, pState->errorString()));
    }
    return true;
}

bool CRender::checkTargets()
{
    // Fail before a long run, not after it.
    for (const QString& sPath : {m_cOptions.outPath(), m_cOptions.statePath()}) {
        if (sPath.isEmpty())
            continue;
        const QFileInfo cFolder(QFileInfo(sPath).absolutePath());
        if (!cFolder.isDir())
            return fail(QStringLiteral("cannot write %1: no folder %2").arg(sPath, cFolder.filePath()));
        if (QFileInfo(sPath).isDir())
            return fail(QStringLiteral("cannot write %1: it is a folder").arg(sPath));
    }
    return true;
}

int CRender::run()
{
    if (checkTargets() && simulate() && write())
        return 0;
    std::fprintf(stderr, "quelmar-render: %s\n", qPrintable(m_sError));
    return 2;
}
