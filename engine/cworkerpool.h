// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

// Runs one pass of work over a range cut into contiguous slices, one slice
// per worker, and returns when all are done. The calling thread works the
// first slice itself; the others go to threads that stay alive between
// passes, since every frame runs passes and starting threads costs more than
// the work of a small one. A pass hands the workers one plain function and a
// pointer to its data: nothing is allocated per pass (only a pool that grows
// starts threads). Built on the standard library's primitives so that
// ThreadSanitizer sees every hand-over. Threads end when the pool is destroyed.
class CWorkerPool
{
public:
    // The work of worker _iWorker on its slice [_iFirst, _iEnd) of the range.
    using CWork = void (*)(void* _pData, const unsigned& _iFirst, const unsigned& _iEnd,
                           const unsigned& _iWorker);

    CWorkerPool() = default;
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    // The slice [first, end) of worker _iWorker out of _iWorkers over _iCount items.
    static void slice(const unsigned& _iCount, const unsigned& _iWorkers, const unsigned& _iWorker,
                      unsigned& _iFirst, unsigned& _iEnd);

    // Runs _fWork(_pData, first, end, worker) on every slice of [0, _iCount)
    // for _iWorkers workers (none when 0) and waits for all of them.
    void run(const unsigned& _iCount, const unsigned& _iWorkers, CWork _fWork, void* _pData);

    // The same for any callable taking (first, end, worker); it is called
    // through a reference, never copied.
    template <class TWork> void run(const unsigned& _iCount, const unsigned& _iWorkers, TWork& _fWork)
    {
        run(
            _iCount, _iWorkers,
            [](void* _pData, const unsigned& _iFirst, const unsigned& _iEnd, const unsigned& _iWorker) {
                (*static_cast<TWork*>(_pData))(_iFirst, _iEnd, _iWorker);
            },
            &_fWork);
    }

private:
    void grow(const std::size_t& _iThreads);
    void work(const unsigned& _iIndex, unsigned long long iSeen);

    std::mutex m_cMutex;
    std::condition_variable m_cStart;
    std::condition_variable m_cDone;
    std::vector<std::thread> m_vThreads;
    // The pass under way; m_iWorkers is 0 between passes.
    CWork m_fWork = nullptr;
    void* m_pData = nullptr;
    unsigned m_iCount = 0;
    unsigned m_iWorkers = 0;
    unsigned long long m_iBatch = 0; // counts passes, so a worker runs each once
    unsigned m_iPending = 0;
    bool m_bStop = false;
};
