// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpopulation.h"

#include "cpopulationwalk.h"

#include <QtGlobal>
#include <algorithm>
#include <stdexcept>

// The work of a population, once per particle class: the loops walk the
// block as that class, so each call binds without a virtual dispatch.
class CPopulation::CKind
{
public:
    using Build = void (*)(CParticle** _pList, void* _pBlock, const std::size_t& _iCount,
                           const CParticleContext* _pContext);
    using Draw = void (*)(void* _pBlock, const CFrame& _cFrame, const unsigned& _iFirst,
                          const unsigned& _iLast, CDrawnPixels& _cDrawn);
    using Accelerate = void (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                                const unsigned& _iFirst, const unsigned& _iLast);
    using Advance = void (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                             const unsigned& _iFirst, const unsigned& _iLast, CRelaunchList& _cRelaunch);
    using Relaunch = void (*)(void* _pBlock, const CFrame& _cFrame,
                              const std::vector<CRelaunchList>& _vLists);

    // The size of one particle of the kind; build() multiplies it by the count to size the block.
    std::size_t m_iSize;
    Build m_fBuild;
    Draw m_fDraw;
    Accelerate m_fAccelerate;
    Advance m_fAdvance;
    Relaunch m_fRelaunch;
};

namespace {

// Each loop works on copies of the frame and the time step: a pixel store
// may alias what a reference reaches, copies stay in registers.
template <class TParticle> class CSlices
{
public:
    // Constructs the particles in place, in index order, so _pList[i] always points at element i
    // of the block and an index serves both. _pList must already have _iCount entries.
    static void build(CParticle** _pList, void* _pBlock, const std::size_t& _iCount,
                      const CParticleContext* _pContext)
    {
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        for (std::size_t i = 0; i < _iCount; ++i)
            _pList[i] = new (pFirst + i) TParticle(_pContext);
    }

    static void draw(void* _pBlock, const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast,
                     CDrawnPixels& _cDrawn)
    {
        const CFrame cFrame(_cFrame);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        // Each particle has its own entry, at its index in the population rather than in the
        // slice, so workers on disjoint slices never write the same one.
        if (_cDrawn.isRecording()) {
            quint32* const pDrawn = _cDrawn.record().m_pPixels;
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
                        const unsigned& _iFirst, const unsigned& _iLast, CRelaunchList& _cRelaunch)
    {
        const CFrame cFrame(_cFrame);
        const double dTimeStep(_dTimeStep);
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        // The comparison guards the unsigned difference: a slice from 5 to 3 would wrap to
        // 4294967294 entries, but asks for none, and the loop then doesn't run.
        unsigned* const pList = _cRelaunch.room(_iLast > _iFirst ? _iLast - _iFirst : 0);
        unsigned n = 0;
        for (unsigned i = _iFirst; i < _iLast; ++i)
            if (pFirst[i].advance(dTimeStep, cFrame))
                pList[n++] = i;
        // Only now do the n written entries count as listed; the rest of the room is left for
        // reuse.
        _cRelaunch.add(n);
    }

    static void relaunch(void* _pBlock, const CFrame& _cFrame, const std::vector<CRelaunchList>& _vLists)
    {
        TParticle* const pFirst = static_cast<TParticle*>(_pBlock);
        CTargetCache cCache;
        // The listed particles are scattered and long out of the cache: ask
        // for the ones a few places ahead, so that their loads overlap with
        // the relaunches before them instead of each waiting in turn.
        constexpr std::size_t Ahead = 8;
        // Asks for the particle's first and last byte, since a particle may straddle two cache
        // lines.
        const auto fetch = [pFirst](const unsigned& _iParticle) {
            const char* const pBytes = reinterpret_cast<const char*>(pFirst + _iParticle);
            __builtin_prefetch(pBytes, 1);
            __builtin_prefetch(pBytes + sizeof(TParticle) - 1, 1);
        };
        // Goes through the lists in vector order and never sorts them, so the whole follows list
        // order only if the lists come in the order of their slices.
        for (const CRelaunchList& cList : _vLists) {
            const std::size_t n = cList.size();
            // Starts the first eight loads; the loop below then stays eight ahead. With 10
            // entries, 0 to 7 are fetched here, 8 and 9 in its first two rounds, and nothing after
            // that.
            for (std::size_t i = 0; i < std::min(Ahead, n); ++i)
                fetch(cList[i]);
            for (std::size_t i = 0; i < n; ++i) {
                if (i + Ahead < n)
                    fetch(cList[i + Ahead]);
                pFirst[cList[i]].respawn(_cFrame, cCache);
            }
        }
    }
};

// The initializers are matched by position, so they must keep the order of CKind's fields.
template <class TParticle> constexpr CPopulation::CKind kindOf()
{
    using S = CSlices<TParticle>;
    return {sizeof(TParticle), &S::build, &S::draw, &S::accelerate, &S::advance, &S::relaunch};
}

// Expands to one row per type of CModeKinds, so the row at index m belongs to the m-th kind, just
// as in kWalks.
template <std::size_t... TMode>
constexpr std::array<CPopulation::CKind, kModeKinds> kindsOf(std::index_sequence<TMode...>)
{
    return {kindOf<std::tuple_element_t<TMode, CModeKinds>>()...};
}

constexpr std::array<CPopulation::CKind, kModeKinds> kKinds = kindsOf(std::make_index_sequence<kModeKinds>());

// The mode table's row for a mode; any other index is "Fountain".
std::size_t rowFor(const int& _iMode)
{
    // Both ends are checked before the cast: -1 or kModeKinds itself gives the fallback row, never
    // an index outside the tables.
    const bool bListed = _iMode >= 0 && _iMode < static_cast<int>(kModeKinds);
    return static_cast<std::size_t>(bListed ? _iMode : CModeTable::Fallback);
}

#ifdef QUELMAR_AVX2_WALK
// Set QUELMAR_NO_AVX2 to run the walk every processor runs, as Qt's
// QT_NO_CPU_FEATURE does for Qt's own code.
const CWalkFunction* chooseWalks()
{
    // The variable counts as soon as it is set, whatever its value, even an empty one.
    const bool bWide = __builtin_cpu_supports("avx2") && !qEnvironmentVariableIsSet("QUELMAR_NO_AVX2");
    return bWide ? avx2Walks() : kWalks;
}
#else
const CWalkFunction* chooseWalks()
{
    return kWalks;
}
#endif

} // namespace

// Kind and walk are valid from the start, so a pass over the still empty population calls a real
// function that finds nothing to do.
CPopulation::CPopulation()
    : m_pKind(&kKinds[rowFor(CModeTable::Fallback)]), m_fWalk(kWalks[rowFor(CModeTable::Fallback)])
{}

// The arena releases only raw memory, so the particles' destructors must run here, before the
// members go.
CPopulation::~CPopulation()
{
    clear();
}

void CPopulation::clear()
{
    destroy();
    m_vParticles.clear();
}

// Ends the particles' lives but frees nothing, as they were constructed in the arena's block. The
// list keeps its length, now of null pointers, until the caller clears or refills it.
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
    // Must come before reserve(), which may release the block the old particles live in.
    destroy();
    m_vParticles.resize(_iCount);
    // Chosen once, at the first build in the process; a later change of the environment has no
    // effect.
    static const CWalkFunction* const s_pWalks = chooseWalks();
    // Kind and walk must come from the same row, since both cast the block to their own particle
    // class.
    m_pKind = &kKinds[rowFor(_iMode)];
    m_fWalk = s_pWalks[rowFor(_iMode)];
    void* const pBlock = m_cArena.reserve(m_pKind->m_iSize * _iCount);
    // Filled in before the particles are constructed, as each constructor receives its address.
    // That address is a member's, so the population must stay where it is.
    m_cContext = CParticleContext{_pImage, _pColorScale, _pCosTable, _pSinTable};
    m_pKind->m_fBuild(m_vParticles.data(), pBlock, _iCount, &m_cContext);
}

void CPopulation::respawnAll()
{
    for (CParticle* pParticle : m_vParticles)
        pParticle->respawn();
}

// Checks the end alone, which may equal the size: with 100 particles 100 passes and 101 throws. A
// start at or beyond the end is just an empty slice.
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
                          const unsigned& _iLast, CRelaunchList& _cRelaunch)
{
    checkSlice(_iLast);
    m_pKind->m_fAdvance(m_cArena.data(), _dTimeStep, _cFrame, _iFirst, _iLast, _cRelaunch);
}

void CPopulation::walk(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                       const unsigned& _iLast, CDrawnPixels& _cDrawn, CRelaunchList& _cRelaunch)
{
    checkSlice(_iLast);
    // Room for every particle of the slice; the walk says how many it listed.
    unsigned* const pList = _cRelaunch.room(_iLast > _iFirst ? _iLast - _iFirst : 0);
    // A copy on the stack, whose address is valid for the length of the call. A null pointer
    // instead selects the walk that records nothing.
    const CDrawnPixels::CRecord cRecord = _cDrawn.record();
    // The walk has returned its count before add() runs. Nothing may call room() on this list in
    // between, as growing it could move the entries pList points to.
    _cRelaunch.add(m_fWalk(m_cArena.data(), _dTimeStep, _cFrame, _iFirst, _iLast,
                           _cDrawn.isRecording() ? &cRecord : nullptr, pList));
}

// The indices aren't checked here, so the lists must come from passes over the present population,
// not from before a build().
void CPopulation::relaunch(const CFrame& _cFrame, const std::vector<CRelaunchList>& _vLists)
{
    m_pKind->m_fRelaunch(m_cArena.data(), _cFrame, _vLists);
}
