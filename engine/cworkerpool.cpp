// SPDX-License-Identifier: GPL-3.0-or-later
#include "cworkerpool.h"

CWorkerPool::~CWorkerPool()
{
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        m_bStop = true;
    }
    m_cStart.notify_all();
    for (std::thread& cThread : m_vThreads)
        cThread.join();
}

void CWorkerPool::slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                        unsigned& _iFirst, unsigned& _iEnd)
{
    // 64-bit products: i * N overflows 32 bits for large populations.
    _iFirst = static_cast<unsigned>(static_cast<unsigned long long>(_iWorker) * _iCount / _iWorkers);
    _iEnd = static_cast<unsigned>(static_cast<unsigned long long>(_iWorker + 1) * _iCount / _iWorkers);
}

void CWorkerPool::grow(const std::size_t& _iThreads)
{
    // Called with the lock held: a new thread starts as having seen every
    // pass so far, so it waits for the next one instead of picking up a
    // pass that is over.
    while (m_vThreads.size() < _iThreads) {
        const unsigned iIndex = static_cast<unsigned>(m_vThreads.size());
        const unsigned long long iSeen = m_iBatch;
        m_vThreads.emplace_back([this, iIndex, iSeen] { work(iIndex, iSeen); });
    }
}

void CWorkerPool::run(const unsigned& _iCount, const unsigned& _iWorkers, CWork _fWork, void* _pData)
{
    if (_iWorkers == 0)
        return;
    const unsigned iOthers = _iWorkers - 1;
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        grow(iOthers);
        m_fWork = _fWork;
        m_pData = _pData;
        m_iCount = _iCount;
        m_iWorkers = _iWorkers;
        m_iPending = iOthers;
        ++m_iBatch;
    }
    if (iOthers > 0)
        m_cStart.notify_all();
    unsigned iFirst, iEnd;
    slice(_iCount, _iWorkers, 0, iFirst, iEnd);
    _fWork(_pData, iFirst, iEnd, 0);
    std::unique_lock<std::mutex> cLock(m_cMutex);
    m_cDone.wait(cLock, [this] { return m_iPending == 0; });
    m_iWorkers = 0;
}

void CWorkerPool::work(const unsigned& _iIndex, unsigned long long iSeen)
{
    std::unique_lock<std::mutex> cLock(m_cMutex);
    for (;;) {
        m_cStart.wait(cLock, [&] { return m_bStop || m_iBatch != iSeen; });
        if (m_bStop)
            return;
        iSeen = m_iBatch;
        // Slice 0 belongs to the caller; a pass with fewer workers than the
        // pool leaves the extra threads idle, and may be over before they wake.
        const unsigned iWorker = _iIndex + 1;
        if (iWorker >= m_iWorkers)
            continue;
        const CWork fWork = m_fWork;
        void* const pData = m_pData;
        unsigned iFirst, iEnd;
        slice(m_iCount, m_iWorkers, iWorker, iFirst, iEnd);
        cLock.unlock();
        fWork(pData, iFirst, iEnd, iWorker);
        cLock.lock();
        if (--m_iPending == 0)
            m_cDone.notify_one();
    }
}
