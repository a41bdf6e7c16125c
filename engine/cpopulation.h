// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cdrawnpixels.h"
#include "cframe.h"
#include "cparticlearena.h"
#include "cparticlecontext.h"

#include <vector>

class CColorScale;
class CCosTable;
class CParticle;
class CSinTable;
class QImage;

// Walks particles [_iFirst, _iLast) of a block of one kind (see
// cpopulationwalk.h); records each particle's pixel and its tile through
// _pRecord when that is not null; writes the indices of the particles that
// must be relaunched, in list order, from _pRelaunch on (room for every
// particle of the slice) and returns their count.
using CWalkFunction = unsigned (*)(void* _pBlock, const double& _dTimeStep, const CFrame& _cFrame,
                                   const unsigned& _iFirst, const unsigned& _iLast,
                                   const CDrawnPixels::CRecord* _pRecord, unsigned* _pRelaunch);

// The particles of one slice that must be relaunched, in list order: the
// first size() entries of a room that is kept from frame to frame, so that
// listing them never clears or allocates memory once the room is there.
class CRelaunchList
{
public:
    void clear() { m_iCount = 0; }
    // Room for _iMore entries after the listed ones; add() says how many
    // of them were written.
    unsigned* room(const std::size_t& _iMore)
    {
        if (m_vRoom.size() < m_iCount + _iMore)
            m_vRoom.resize(m_iCount + _iMore);
        return m_vRoom.data() + m_iCount;
    }
    void add(const std::size_t& _iAdded) { m_iCount += _iAdded; }
    std::size_t size() const { return m_iCount; }
    unsigned operator[](const std::size_t& _iIndex) const { return m_vRoom[_iIndex]; }

private:
    std::vector<unsigned> m_vRoom;
    std::size_t m_iCount = 0;
};

// The particles of one system: all of the kind its mode selects, side by side
// in one block in list order, and the work a pass does on a slice of them
// (draw, accelerate, advance, the three in one walk) and on the particles
// that left the image (relaunch). It sees the image only as a frame and
// knows nothing of widgets or threads: its owner cuts the slices and runs
// them, each slice on one worker, and relaunches on the GUI thread.
class CPopulation
{
public:
    CPopulation();
    ~CPopulation();
    CPopulation(const CPopulation&) = delete;
    CPopulation& operator=(const CPopulation&) = delete;

    // Replaces every particle by one of _iCount new ones, in list order, of
    // the kind for mode _iMode ("Fountain" for a mode that names none).
    void build(const int& _iMode, const std::size_t& _iCount, QImage* _pImage, CColorScale* _pColorScale,
               CCosTable* _pCosTable, CSinTable* _pSinTable);
    // No particles left; the block stays for the next build.
    void clear();
    std::size_t size() const { return m_vParticles.size(); }
    const std::vector<CParticle*>& particles() const { return m_vParticles; }
    // Every particle relaunched in list order, as after a resize.
    void respawnAll();

    // The slice [_iFirst, _iLast) of each pass; the draw records its pixels
    // in _cDrawn when that is recording. Advance and walk list the particles
    // that must be relaunched in _cRelaunch, in list order.
    void draw(const CFrame& _cFrame, const unsigned& _iFirst, const unsigned& _iLast, CDrawnPixels& _cDrawn);
    void accelerate(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                    const unsigned& _iLast);
    void advance(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
                 const unsigned& _iLast, CRelaunchList& _cRelaunch);
    // Draw, accelerate and advance, particle by particle.
    void walk(const double& _dTimeStep, const CFrame& _cFrame, const unsigned& _iFirst,
              const unsigned& _iLast, CDrawnPixels& _cDrawn, CRelaunchList& _cRelaunch);
    // Relaunches the listed particles, list after list, in order.
    void relaunch(const CFrame& _cFrame, const std::vector<CRelaunchList>& _vLists);

    class CKind;

private:
    void destroy();
    void checkSlice(const unsigned& _iLast) const;

    std::vector<CParticle*> m_vParticles;
    CParticleArena m_cArena;
    CParticleContext m_cContext; // what the particles share; they point here
    const CKind* m_pKind;
    CWalkFunction m_fWalk; // this kind's, as built for this processor
};
