// SPDX-License-Identifier: GPL-3.0-or-later
#include "cworkerpool.h"

#include <QRunnable>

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

void CWorkerPool::grow(const std::size_t& _iThreads)
{
    // Called with the lock held: a new thread starts as having seen every
    // batch so far, so it waits for the next one instead of picking up a
    // batch that is over.
    while (m_vThreads.size() < _iThreads) {
        const std::size_t iIndex = m_vThreads.size();
        const unsigned long long iSeen = m_iBatch;
        m_vThreads.emplace_back([this, iIndex, iSeen] { work(iIndex, iSeen); });
    }
}

void CWorkerPool::run(const std::vector<QRunnable*>& _vTasks)
{
    if (_vTasks.empty())
        return;
    const std::size_t iOthers = _vTasks.size() - 1;
    {
        std::lock_guard<std::mutex> cLock(m_cMutex);
        grow(iOthers);
        m_pTasks = &_vTasks;
        m_iPending = iOthers;
        ++m_iBatch;
    }
    if (iOthers > 0)
        m_cStart.notify_all();
    _vTasks.front()->run();
    std::unique_lock<std::mutex> cLock(m_cMutex);
    m_cDone.wait(cLock, [this] { return m_iPending == 0; });
    m_pTasks = nullptr;
}

void CWorkerPool::work(const std::size_t& _iIndex, unsigned long long iSeen)
{
    std::unique_lock<std::mutex> cLock(m_cMutex);
    for (;;) {
        m_cStart.wait(cLock, [&] { return m_bStop || m_iBatch != iSeen; });
        if (m_bStop)
            return;
        iSeen = m_iBatch;
        // Task 0 belongs to the caller; a batch smaller than the pool leaves
        // the extra threads idle, and may be over before they wake.
        if (!m_pTasks || _iIndex + 1 >= m_pTasks->size())
            continue;
        QRunnable* const pTask = (*m_pTasks)[_iIndex + 1];
        cLock.unlock();
        pTask->run();
        cLock.lock();
        if (--m_iPending == 0)
            m_cDone.notify_one();
    }
}
