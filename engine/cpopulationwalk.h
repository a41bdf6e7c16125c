// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ccolorscale.h"
#include "cdrawnpixels.h"
#include "cmodetable.h"
#include "cpopulation.h"

#include <QtGlobal>
#include <array>
#include <tuple>
#include <utility>
#ifdef __SSE2__
#include <immintrin.h>
#endif

// The walk of one slice of a population, the frame's whole work on it. Two
// files build it: cpopulation.cpp for every processor, cpopulation_avx2.cpp
// for those with AVX2 (the same operations in the same order, so the same
// bits, in fewer instructions). The two builds must never share a function:
// the linker could hand the AVX2 build of one to a processor without it. So
// the walk's own functions live in an unnamed namespace (names of their own
// in each file), every inline function of the project it calls is forced
// inline (QUELMAR_WALK_INLINE), what it calls out of line is built for every
// processor, and it reaches its tables through plain arrays and pointers,
// not through a library container's functions. A test checks the AVX2
// object for shared code all the same.

// Mode index to particle kind, as the mode table has it.
using CModeKinds = CModeTable::CKinds;
constexpr std::size_t kModeKinds = std::tuple_size_v<CModeKinds>;

// The walks as cpopulation_avx2.cpp builds them, in mode order; only for a
// processor with AVX2.
const CWalkFunction* avx2Walks();

namespace {

// _pValue[k] / _pNorm[k] for k < _iCount, in place, several at a time where
// the processor has a packed division: the same correctly rounded quotients
// in a fraction of the divider's time.
inline void divide(double* _pValue, const double* _pNorm, const unsigned& _iCount)
{
    unsigned k = 0;
#ifdef __AVX__
    for (; k + 4 <= _iCount; k += 4)
        _mm256_storeu_pd(_pValue + k,
                         _mm256_div_pd(_mm256_loadu_pd(_pValue + k), _mm256_loadu_pd(_pNorm + k)));
#endif
#ifdef __SSE2__
    for (; k + 2 <= _iCount; k += 2)
        _mm_storeu_pd(_pValue + k, _mm_div_pd(_mm_loadu_pd(_pValue + k), _mm_loadu_pd(_pNorm + k)));
#endif
    for (; k < _iCount; ++k)
        _pValue[k] = _pValue[k] / _pNorm[k];
}

template <class TParticle> class CWalk
{
public:
    static unsigned walk(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                         const unsigned& _iFirst, const unsigned& _iLast,
                         const CDrawnPixels::CRecord* _pRecord, unsigned* _pRelaunch)
    {
        if (_pRecord)
            return run<true>(_pBlock, _dTimeStep, _cFrame, _iFirst, _iLast, *_pRecord, _pRelaunch);
        return run<false>(_pBlock, _dTimeStep, _cFrame, _iFirst, _iLast, {}, _pRelaunch);
    }

private:
    // Particles per batch: the lists of a batch stay in the nearest cache.
    static constexpr unsigned Batch = 256;

    // One particle at a time: drawn where it is, coloured by its speed, then
    // accelerated, then integrated. Each step reads only the particle's own
    // state and what the passes share, so the order across particles is
    // free; within the slice pixels are written in list order. The colours
    // of a batch are computed and stored after its particles have moved on,
    // so the divisions, the table loads and the scattered stores overlap
    // instead of waiting behind each particle's own work.
    template <bool TRecord>
    static unsigned run(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                        const unsigned& _iFirst, const unsigned& _iLast,
                        const CDrawnPixels::CRecord& _cRecord, unsigned* _pRelaunch)
    {
        // Copies, not references: a pixel store may alias what a reference
        // reaches, copies stay in registers.
        const CFrame cFrame(_cFrame);
        const double dTimeStep(_dTimeStep);
        const unsigned iLast = _iLast;
        const CDrawnPixels::CRecord cRecord(_cRecord);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        const CColorScale& cScale = *cFrame.m_pColorScale;
        CTargetCache cCache;
        unsigned iRelaunch = 0;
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
                    cRecord.m_pPixels[i] = CDrawnPixels::entry(pPixel, cFrame);
                if (pPixel) {
                    // The column and row pixel() truncated to.
                    if constexpr (TRecord)
                        cRecord.m_cTiles.mark(static_cast<int>(cParticle.getX()),
                                              static_cast<int>(cParticle.getY()));
                    // The store comes at the batch's end; by then the line is here.
                    __builtin_prefetch(pPixel, 1);
                    apPixel[n] = pPixel;
                    adValue[n] = cParticle.squaredSpeed();
                    adNorm[n] = cParticle.getEnergyNorm();
                    ++n;
                }
                cParticle.accelerate(dTimeStep, cFrame, cCache);
                if (cParticle.advance(dTimeStep, cFrame))
                    _pRelaunch[iRelaunch++] = i;
            }
            divide(adValue, adNorm, n);
            for (unsigned k = 0; k < n; ++k)
                CParticle::store(apPixel[k], cScale.color(adValue[k]));
        }
        return iRelaunch;
    }
};

template <class TModes> class CWalks;
template <class... TKind> class CWalks<std::tuple<TKind...>>
{
public:
    // The walk of each mode's kind, in mode order.
    static constexpr CWalkFunction m_afWalk[] = {&CWalk<TKind>::walk...};
};

constexpr const CWalkFunction* kWalks = CWalks<CModeKinds>::m_afWalk;

} // namespace
