// SPDX-License-Identifier: GPL-3.0-or-later
#include "cparticlecontext.h"

#include <deque>
#include <mutex>

const CParticleContext* CParticleContext::of(QImage* _pImage, CColorScale* _pColorScale,
                                             CCosTable* _pCosTable, CSinTable* _pSinTable)
{
    const auto matches = [&](const CParticleContext* _pContext) {
        return _pContext && _pContext->m_pImage == _pImage && _pContext->m_pColorScale == _pColorScale &&
               _pContext->m_pCosTable == _pCosTable && _pContext->m_pSinTable == _pSinTable;
    };
    // A population is built particle by particle with the same four objects.
    thread_local const CParticleContext* t_pLast = nullptr;
    if (matches(t_pLast))
        return t_pLast;
    // A deque never moves what it holds. Objects that share an address with
    // ones gone before are the objects the old entry now points to.
    static std::mutex s_cMutex;
    static std::deque<CParticleContext> s_vContexts;
    const std::lock_guard<std::mutex> cLock(s_cMutex);
    for (const CParticleContext& cContext : s_vContexts) {
        if (matches(&cContext)) {
            t_pLast = &cContext;
            return t_pLast;
        }
    }
    s_vContexts.push_back(CParticleContext{_pImage, _pColorScale, _pCosTable, _pSinTable});
    t_pLast = &s_vContexts.back();
    return t_pLast;
}
