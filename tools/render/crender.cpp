// SPDX-License-Identifier: GPL-3.0-or-later
#include "crender.h"

#include "cparticle.h"
#include "cparticlesystem.h"
#include "crandom.h"
#include "file.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

#include <charconv>
#include <cstdio>

namespace {

// Writes all of _cBytes: a short write (the disk filled up half-way) is
// followed by another, which then fails and leaves the system's reason in
// the device's errorString().
bool writeWhole(QIODevice& _cDevice, const QByteArray& _cBytes)
{
    qint64 iDone = 0;
    while (iDone < _cBytes.size()) {
        const qint64 n = _cDevice.write(_cBytes.constData() + iDone, _cBytes.size() - iDone);
        if (n <= 0)
            return false;
        iDone += n;
    }
    return true;
}

// One output file, open for writing: a regular file (or a new one) through
// a new file beside it that commit() renames into place, as the settings
// file is written (platform::CWholeFile); anything else (a device, a FIFO)
// directly, as cp writes into it.
class COutput
{
public:
    bool open(const CRender::CTarget& _cTarget)
    {
        m_cTarget = _cTarget;
        if (_cTarget.m_bDirect) {
            m_pFile = std::make_unique<QFile>(_cTarget.m_sPath);
            if (m_pFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return true;
            m_sWhy = m_pFile->errorString().toStdString();
            return false;
        }
        std::string sTarget;
        if (!platform::writableTarget(QFile::encodeName(_cTarget.m_sPath).constData(), &sTarget, &m_sWhy))
            return false;
        m_sFile = QFile::decodeName(sTarget.c_str());
        const std::string sTemp =
            sTarget + ".new-" +
            QByteArray::number(QRandomGenerator::global()->generate64(), 16).toStdString();
        m_pWhole = std::make_unique<platform::CWholeFile>(sTarget.c_str(), sTemp.c_str());
        return m_pWhole->begin(&m_sWhy);
    }
    bool write(const QByteArray& _cBytes)
    {
        if (m_pWhole)
            return m_pWhole->write(_cBytes.constData(), static_cast<std::size_t>(_cBytes.size()), &m_sWhy);
        if (writeWhole(*m_pFile, _cBytes))
            return true;
        m_sWhy = m_pFile->errorString().toStdString();
        return false;
    }
    bool commit()
    {
        if (m_pWhole) {
            m_bCommitted = m_pWhole->commit(&m_sWhy);
            return m_bCommitted;
        }
        m_pFile->close();
        if (m_pFile->error() == QFileDevice::NoError)
            return true;
        m_sWhy = m_pFile->errorString().toStdString();
        return false;
    }
    // write() as a device, for writers that take one.
    QIODevice& device()
    {
        if (!m_cDevice.isOpen()) {
            m_cDevice.m_pOutput = this;
            m_cDevice.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
        }
        return m_cDevice;
    }
    // The file that commit() put in place, when there is one to take back.
    QString committedFile() const { return m_bCommitted ? m_sFile : QString(); }
    // "cannot write FILE: the system's reason"
    QString error() const
    {
        return QStringLiteral("cannot write %1: %2").arg(m_cTarget.m_sPath, QString::fromStdString(m_sWhy));
    }

private:
    class CDevice : public QIODevice
    {
    public:
        COutput* m_pOutput = nullptr;

    protected:
        qint64 readData(char*, qint64) override { return -1; }
        qint64 writeData(const char* _pData, qint64 _iSize) override
        {
            return m_pOutput->write(QByteArray::fromRawData(_pData, static_cast<int>(_iSize))) ? _iSize : -1;
        }
    };

    CRender::CTarget m_cTarget;
    CDevice m_cDevice;
    std::unique_ptr<platform::CWholeFile> m_pWhole;
    std::unique_ptr<QFile> m_pFile;
    QString m_sFile;
    bool m_bCommitted = false;
    std::string m_sWhy;
};

} // namespace

CRender::CRender(const CRenderOptions& _cOptions) : m_cOptions(_cOptions), m_bProgress(false)
{}

CRender::~CRender() = default;

bool CRender::writeState(const CParticleSystem& _cSystem, QIODevice& _cDevice)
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
            if (!writeWhole(_cDevice, cBuffer))
                return false;
            cBuffer.clear();
        }
    }
    return writeWhole(_cDevice, cBuffer);
}

bool CRender::fail(const QString& _sError)
{
    m_sError = _sError;
    return false;
}

bool CRender::simulate()
{
    const QSize cSize = m_cOptions.size();
    m_pSystem = std::make_unique<CParticleSystem>(cSize);
    if (m_pSystem->getImage()->isNull())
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
    // The PNG in memory first: an image the writer refuses fails here,
    // before any file is touched.
    QByteArray cPng;
    {
        QBuffer cBuffer(&cPng);
        cBuffer.open(QIODevice::WriteOnly);
        QImageWriter cWriter(&cBuffer, "PNG");
        if (!cWriter.write(*m_pSystem->getImage()))
            return fail(QStringLiteral("cannot write %1: %2").arg(m_cOut.m_sPath, cWriter.errorString()));
    }
    // Both files are finished first; only then are they put in place.
    COutput cImage;
    if (!cImage.open(m_cOut) || !cImage.write(cPng))
        return fail(cImage.error());
    std::unique_ptr<COutput> pState;
    if (!m_cState.m_sPath.isEmpty()) {
        pState = std::make_unique<COutput>();
        if (!pState->open(m_cState) || !writeState(*m_pSystem, pState->device()))
            return fail(pState->error());
    }
    if (!cImage.commit())
        return fail(cImage.error());
    if (pState && !pState->commit()) {
        // Half a result is no result.
        if (!cImage.committedFile().isEmpty())
            QFile::remove(cImage.committedFile());
        return fail(pState->error());
    }
    return true;
}

bool CRender::resolve(const QString& _sPath, CTarget& _cTarget)
{
    _cTarget = CTarget();
    _cTarget.m_sPath = _sPath;
    _cTarget.m_sFile = _sPath;
    if (_sPath.isEmpty())
        return true;
    const QFileInfo cInfo(_sPath);
    if (cInfo.isSymLink() && !cInfo.exists())
        return fail(QStringLiteral("cannot write %1: it is a link to nothing").arg(_sPath));
    if (cInfo.exists()) {
        if (cInfo.isDir())
            return fail(QStringLiteral("cannot write %1: it is a folder").arg(_sPath));
        if (!cInfo.isFile()) {
            // A device or a FIFO, or a link to one: written into, never replaced.
            _cTarget.m_bDirect = true;
            return true;
        }
        // A regular file, or a link to one: the file is replaced, a link
        // stays and leads to the new file.
        if (cInfo.isSymLink())
            _cTarget.m_sFile = cInfo.canonicalFilePath();
        return true;
    }
    const QFileInfo cFolder(cInfo.absolutePath());
    if (!cFolder.isDir())
        return fail(QStringLiteral("cannot write %1: no folder %2").arg(_sPath, cFolder.filePath()));
    return true;
}

bool CRender::sameFile(const CTarget& _cA, const CTarget& _cB)
{
    // Two names of one existing file, links and all.
    switch (platform::sameFile(_cA.m_sPath.toUtf8().constData(), _cB.m_sPath.toUtf8().constData())) {
    case platform::SameFile::Yes:
        return true;
    case platform::SameFile::No:
        return false;
    case platform::SameFile::Unknown:
        break;
    }
    // One at least is yet to be made: by where each would be.
    const auto place = [](const CTarget& _cTarget) {
        const QFileInfo cInfo(_cTarget.m_sFile);
        if (cInfo.exists())
            return cInfo.canonicalFilePath();
        const QString sFolder = QFileInfo(cInfo.absolutePath()).canonicalFilePath();
        return QDir(sFolder).filePath(cInfo.fileName());
    };
    return place(_cA) == place(_cB);
}

bool CRender::checkTargets()
{
    // Fail before a long run, not after it.
    if (!resolve(m_cOptions.outPath(), m_cOut) || !resolve(m_cOptions.statePath(), m_cState))
        return false;
    if (!m_cState.m_sPath.isEmpty() && sameFile(m_cOut, m_cState))
        return fail(QStringLiteral("--out and --state name the same file: %1 and %2")
                        .arg(m_cOut.m_sPath, m_cState.m_sPath));
    return true;
}

int CRender::run()
{
    if (checkTargets() && simulate() && write())
        return 0;
    std::fprintf(stderr, "quelmar-render: %s\n", qPrintable(m_sError));
    return 2;
}
