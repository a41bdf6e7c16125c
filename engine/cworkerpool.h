// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class QRunnable;

// Runs a batch of tasks at once, one per thread, and returns when all are
// done. The calling thread runs the first task itself; the others go to
// worker threads that stay alive between batches, since every frame runs a
// batch and starting threads costs more than the work of a small one.
// Built on the standard library's primitives so that ThreadSanitizer sees
// every hand-over. Threads end when the pool is destroyed.
class CWorkerPool
{
public:
    CWorkerPool() = default;
    ~CWorkerPool();
    CWorkerPool(const CWorkerPool&) = delete;
    CWorkerPool& operator=(const CWorkerPool&) = delete;

    void run(const std::vector<QRunnable*>& _vTasks);

private:
    void grow(const std::size_t& _iThreads);
    void work(const std::size_t& _iIndex, unsigned long long iSeen);

    std::mutex m_cMutex;
    std::condition_variable m_cStart;
    std::condition_variable m_cDone;
    std::vector<std::thread> m_vThreads;
    const std::vector<QRunnable*>* m_pTasks = nullptr;
    unsigned long long m_iBatch = 0; // counts batches, so a worker runs each once
    std::size_t m_iPending = 0;
    bool m_bStop = false;
};
