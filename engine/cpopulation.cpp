// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpopulation.h"

#include "cdrawnpixels.h"
#include "cparticle1.h"
#include "cparticle2.h"
#include "cparticle3.h"
#include "cparticle4.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <stdexcept>

// The work of a population, once per particle class: the loops walk the
// block as that class, so each call binds without a virtual dispatch.
class CPopulation::CKind
{
public:
    using Build = void (*)(CParticle** _pList, void* _pBlock, const std::size_t& _iCount, QImage* _pImage,
                           CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable);
    using Draw = void (*)(void* _pBlock, const CFrame& _cFrame, const unsigned& _iFirst,
                          const unsigned& _iLast, CDrawnPixels& _cDrawn);
    using Accelerate = void (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                                const unsigned& _iFirst, const unsigned& _iLast);
    using Advance = void (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                             const unsigned& _iFirst, const unsigned& _iLast,
                             std::vector<unsigned>& _vRelaunch);
    using Walk = void (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                          const unsigned& _iFirst, const unsigned& _iLast, CDrawnPixels& _cDrawn,
                          std::vector<unsigned>& _vRelaunch);
    using Relaunch = void (*)(void* _pBlock, const CFrame& _cFrame,
                              const std::vector<std::vector<unsigned>>& _vLists);

    std::size_t m_iSize;
    Build m_fBuild;
    Draw m_fDraw;
    Accelerate m_fAccelerate;
    Advance m_fAdvance;
    Walk m_fWalk;
    Relaunch m_fRelaunch;
};

namespace {

// Each loop works on copies of the frame and the time step: a pixel store
// may alias what a reference reaches, copies stay in registers.
template <class TParticle> class CSlices
{
public:
    static void build(CParticle** _pList, void* _pBlock, const std::size_t& _iCount, QImage* _pImage,
                      CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable)
    {
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        for (std::size_t i = 0; i < _iCount; ++i)
            _pList[i] = new (pFirst + i) TParticle(_pImage, _pColorScale, _pCosTable, _pSinTable);
    }

    static void draw(void* _pBlock, const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                     CDrawnPixels& _cDrawn)
    {
        const CFrame cFrame(_cFrame);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        if (_cDrawn.isRecording()) {
            quint32* const pDrawn = _cDrawn.records();
            for (unsigned i = _iFirst; i < _iLast; ++i)
                pDrawn[i] = CDrawnPixels::entry(pFirst[i].plot(cFrame), cFrame);
        } else {
            for (unsigned i = _iFirst; i < _iLast; ++i)
                pFirst[i].plot(cFrame);
        }
    }

    static void accelerate(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                           const unsigned& _iFirst, const unsigned& _iLast)
    {
        const CFrame cFrame(_cFrame);
        const double dTimeStep(_dTimeStep);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        CTargetCache cCache;
        for (unsigned i = _iFirst; i < _iLast; ++i)
            pFirst[i].accelerate(dTimeStep, cFrame, cCache);
    }

    static void advance(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                        const unsigned& _iFirst, const unsigned& _iLast, std::vector<unsigned>& _vRelaunch)
    {
        const CFrame cFrame(_cFrame);
        const double dTimeStep(_dTimeStep);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        for (unsigned i = _iFirst; i < _iLast; ++i)
            if (pFirst[i].advance(dTimeStep, cFrame))
                _vRelaunch.push_back(i);
    }

    static void walk(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                     const unsigned& _iLast, CDrawnPixels& _cDrawn, std::vector<unsigned>& _vRelaunch)
    {
        if (_cDrawn.isRecording())
            walk<true>(_pBlock, _dTimeStep, _cFrame, _iFirst, _iLast, _cDrawn, _vRelaunch);
        else
            walk<false>(_pBlock, _dTimeStep, _cFrame, _iFirst, _iLast, _cDrawn, _vRelaunch);
    }

    static void relaunch(void* _pBlock, const CFrame& _cFrame,
                         const std::vector<std::vector<unsigned>>& _vLists)
    {
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        CTargetCache cCache;
        // The listed particles are scattered and long out of the cache: ask
        // for the ones a few places ahead, so that their loads overlap with
        // the relaunches before them instead of each waiting in turn.
        constexpr std::size_t Ahead = 8;
        const auto fetch = [pFirst](const unsigned& _iParticle) {
            const char* const pBytes = reinterpret_cast<const char*>(pFirst + _iParticle);
            __builtin_prefetch(pBytes, 1);
            __builtin_prefetch(pBytes + sizeof(TParticle) - 1, 1);
        };
        for (const std::vector<unsigned>& vList : _vLists) {
            const std::size_t n = vList.size();
            for (std::size_t i = 0; i < std::min(Ahead, n); ++i)
                fetch(vList[i]);
            for (std::size_t i = 0; i < n; ++i) {
                if (i + Ahead < n)
                    fetch(vList[i + Ahead]);
                pFirst[vList[i]].respawn(_cFrame, cCache);
            }
        }
    }

private:
    // _pValue[k] / _pNorm[k] for k < _iCount, in place. Two at a time where
    // the processor has a packed division: the same correctly rounded
    // quotients in half the divider's time.
    static void divide(double* _pValue, const double* _pNorm, const unsigned& _iCount)
    {
        unsigned k = 0;
#ifdef __SSE2__
        for (; k + 2 <= _iCount; k += 2)
            _mm_store_pd(_pValue + k, _mm_div_pd(_mm_load_pd(_pValue + k), _mm_load_pd(_pNorm + k)));
#endif
        for (; k < _iCount; ++k)
            _pValue[k] = _pValue[k] / _pNorm[k];
    }

    // Particles per batch of the walk: the lists of a batch stay in the
    // nearest cache.
    static constexpr unsigned Batch = 256;

    // One particle at a time, the whole frame: drawn where it is, coloured by
    // its speed, then accelerated, then integrated. Each step reads only the
    // particle's own state and what the passes share, so the order across
    // particles is free; within the slice pixels are written in list order.
    // The colours of a batch are looked up and stored after its particles
    // have moved on: the lookups and the scattered stores then no longer
    // wait behind each particle's own work, and many of them overlap.
    template <bool TRecord>
    static void walk(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                     const unsigned& _iLast, CDrawnPixels& _cDrawn, std::vector<unsigned>& _vRelaunch)
    {
        const CFrame cFrame(_cFrame);
        const double dTimeStep(_dTimeStep);
        const unsigned iLast = _iLast;
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        quint32* const pDrawn = _cDrawn.records();
        const CColorScale& cScale = *cFrame.m_pColorScale;
        CTargetCache cCache;
        QRgb* apPixel[Batch];
        alignas(16) double adValue[Batch];
        alignas(16) double adNorm[Batch];
        for (unsigned iBatch = _iFirst; iBatch < iLast; iBatch += Batch) {
            const unsigned iEnd = iLast - iBatch > Batch ? iBatch + Batch : iLast;
            unsigned n = 0;
            for (unsigned i = iBatch; i < iEnd; ++i) {
                TParticle& cParticle = pFirst[i];
                QRgb* const pPixel = cParticle.pixel(cFrame);
                if constexpr (TRecord)
                    pDrawn[i] = CDrawnPixels::entry(pPixel, cFrame);
                if (pPixel) {
                    // The store comes at the batch's end; by then the line is here.
                    __builtin_prefetch(pPixel, 1);
                    apPixel[n] = pPixel;
                    adValue[n] = cParticle.squaredSpeed();
                    adNorm[n] = cParticle.getEnergyNorm();
                    ++n;
                }
                cParticle.accelerate(dTimeStep, cFrame, cCache);
                if (cParticle.advance(dTimeStep, cFrame))
                    _vRelaunch.push_back(i);
            }
            divide(adValue, adNorm, n);
            for (unsigned k = 0; k < n; ++k)
                CParticle::store(apPixel[k], cScale.color(adValue[k]));
        }
    }
};

template <class TParticle> constexpr CPopulation::CKind kindOf()
{
    using S = CSlices<TParticle>;
    return {sizeof(TParticle), &S::build, &S::draw, &S::accelerate, &S::advance, &S::walk, &S::relaunch};
}

// The mode table: mode index to particle kind; any other index is "Fountain".
constexpr CPopulation::CKind kKinds[] = {kindOf<CParticle4>(), kindOf<CParticle1>(), kindOf<CParticle2>(),
                                         kindOf<CParticle3>()};

const CPopulation::CKind& kindFor(const int& _iMode)
{
    const bool bListed = _iMode >= 0 && _iMode < static_cast<int>(std::size(kKinds));
    return kKinds[bListed ? _iMode : 1];
}

} // namespace

CPopulation::CPopulation() : m_pKind(&kindFor(1))
{}

CPopulation::~CPopulation()
{
    clear();
}

void CPopulation::clear()
{
    destroy();
    m_vParticles.clear();
}

void CPopulation::destroy()
{
    for (CParticle*& pParticle : m_vParticles) {
        pParticle->~CParticle();
        pParticle = nullptr;
    }
}

void CPopulation::build(const int& _iMode, const std::size_t& _iCount, QImage* _pImage,
                        CColorScale* _pColorScale, CCosTable* _pCosTable, CSinTable* _pSinTable)
{
    destroy();
    m_vParticles.resize(_iCount);
    m_pKind = &kindFor(_iMode);
    void* const pBlock = m_cArena.reserve(m_pKind->m_iSize * _iCount);
    m_pKind->m_fBuild(m_vParticles.data(), pBlock, _iCount, _pImage, _pColorScale, _pCosTable, _pSinTable);
}

void CPopulation::respawnAll()
{
    for (CParticle* pParticle : m_vParticles)
        pParticle->respawn();
}

void CPopulation::checkSlice(const unsigned& _iLast) const
{
    if (_iLast > m_vParticles.size())
        throw std::out_of_range("particle slice beyond the population");
}

void CPopulation::draw(const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                       CDrawnPixels& _cDrawn)
{
    checkSlice(_iLast);
    m_pKind->m_fDraw(m_cArena.data(), _cFrame, _iFirst, _iLast, _cDrawn);
}

void CPopulation::accelerate(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                             const unsigned& _iLast)
{
    checkSlice(_iLast);
    m_pKind->m_fAccelerate(m_cArena.data(), _dTimeStep, _cFrame, _iFirst, _iLast);
}

void CPopulation::advance(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                          const unsigned& _iLast, std::vector<unsigned>& _vRelaunch)
{
    checkSlice(_iLast);
    m_pKind->m_fAdvance(m_cArena.data(), _dTimeStep, _cFrame, _iFirst, _iLast, _vRelaunch);
}

void CPopulation::walk(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                       const unsigned& _iLast, CDrawnPixels& _cDrawn, std::vector<unsigned>& _vRelaunch)
{
    checkSlice(_iLast);
    m_pKind->m_fWalk(m_cArena.data(), _dTimeStep, _cFrame, _iFirst, _iLast, _cDrawn, _vRelaunch);
}

void CPopulation::relaunch(const CFrame& _cFrame, const std::vector<std::vector<unsigned>>& _vLists)
{
    m_pKind->m_fRelaunch(m_cArena.data(), _cFrame, _vLists);
}
