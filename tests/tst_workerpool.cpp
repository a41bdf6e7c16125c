// SPDX-License-Identifier: GPL-3.0-or-later
#include "cworkerpool.h"

#include <QtTest>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Allocations of this process while counting is on: a pass must make none.
namespace {
// Checks two promises of CWorkerPool::run: a pass calls the work function once on each worker with
// the slice CWorkerPool::slice gives it, so that each item is visited exactly once, and later
// passes allocate nothing. For the second, the global operator new and delete are replaced for the
// whole program and count through two atomics, as worker threads may allocate too. Counting is
// switched on only around the measured passes.
std::atomic<bool> g_bCounting{false};
std::atomic<int> g_iAllocations{0};
} // namespace

void* operator new(std::size_t _iSize)
{
    if (g_bCounting.load())
        ++g_iAllocations;
    // malloc(0) may return null, which would read as a failed allocation, so an empty request
    // takes one byte.
    if (void* p = std::malloc(_iSize ? _iSize : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* _p) noexcept
{
    std::free(_p);
}

void operator delete(void* _p, std::size_t) noexcept
{
    std::free(_p);
}

class TestWorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyItemOnceOnItsWorker_data();
    void everyItemOnceOnItsWorker();
    void passesAllocateNothing();
};

void TestWorkerPool::everyItemOnceOnItsWorker_data()
{
    QTest::addColumn<unsigned>("count");
    QTest::addColumn<QVector<unsigned>>("workers"); // the passes, one pool

    QTest::newRow("10 on 4") << 10u << QVector<unsigned>{4};
    QTest::newRow("3 on 4: an empty first slice") << 3u << QVector<unsigned>{4};
    QTest::newRow("0 on 3") << 0u << QVector<unsigned>{3};
    QTest::newRow("1 on 1: the caller alone") << 1u << QVector<unsigned>{1};
    QTest::newRow("shrinking then growing") << 1000u << QVector<unsigned>{4, 1, 2, 6, 3};
}

void TestWorkerPool::everyItemOnceOnItsWorker()
{
    QFETCH(unsigned, count);
    QFETCH(QVector<unsigned>, workers);
    CWorkerPool cPool;
    for (const unsigned iWorkers : workers) {
        std::vector<std::atomic<int>> vSeen(count);
        std::vector<std::atomic<int>> vCalls(iWorkers);
        std::atomic<bool> bWrongSlice{false};
        auto fWork = [&](const unsigned& _iFirst, const unsigned& _iEnd, const unsigned& _iWorker) {
            unsigned iFirst, iEnd;
            CWorkerPool::slice(count, iWorkers, _iWorker, iFirst, iEnd);
            // A wrong slice is kept in a flag for the test's thread to check; returning keeps a
            // bad worker number from indexing past vCalls.
            if (_iWorker >= iWorkers || iFirst != _iFirst || iEnd != _iEnd) {
                bWrongSlice = true;
                return;
            }
            ++vCalls[_iWorker];
            for (unsigned i = _iFirst; i < _iEnd; ++i)
                ++vSeen[i];
        };
        cPool.run(count, iWorkers, fWork);
        QVERIFY(!bWrongSlice);
        // A worker with an empty slice is called too: 3 items on 4 workers still make 4 calls.
        for (unsigned w = 0; w < iWorkers; ++w)
            QCOMPARE(vCalls[w].load(), 1);
        for (unsigned i = 0; i < count; ++i)
            QCOMPARE(vSeen[i].load(), 1);
    }
}

void TestWorkerPool::passesAllocateNothing()
{
    CWorkerPool cPool;
    std::vector<int> vOut(4096);
    auto fWork = [&](const unsigned& _iFirst, const unsigned& _iEnd, const unsigned&) {
        for (unsigned i = _iFirst; i < _iEnd; ++i)
            vOut[i] += 1;
    };
    cPool.run(4096, 4, fWork); // the pool's threads start here, once
    g_iAllocations = 0;
    g_bCounting = true;
    // 1 + i % 4 runs through 1, 2, 3, 4, never more workers than the first pass had.
    for (int i = 0; i < 50; ++i)
        cPool.run(4096, 1 + i % 4, fWork);
    g_bCounting = false;
    QCOMPARE(g_iAllocations.load(), 0);
    // One uncounted pass and 50 counted ones add 1 each: 51.
    QCOMPARE(vOut[0], 51);
    QCOMPARE(vOut[4095], 51);
}

QTEST_GUILESS_MAIN(TestWorkerPool)
#include "tst_workerpool.moc"
