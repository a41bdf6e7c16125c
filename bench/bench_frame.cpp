// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one frame at 1920x1080: the whole step and each of its passes
// (fill, draw, accelerate, move), with one worker and with the default (one
// per logical processor), the step into a surface the size of the window as
// a window's shown memory takes it, and the paint of the finished frame onto
// such a surface, the copy a frame costs where it cannot be drawn where it is
// shown. Every mode, 100,000 and 500,000 particles; the step of 100,000 at
// 3840x2160 too.
//
// The floor beside it: what the memory alone costs for a frame of that size,
// a sequential store over every pixel and as many stores at scattered pixels
// as a frame makes (a particle's pixel drawn, the last one's cleared), in
// random order and grouped by address.
//
// Each system is warmed up for a few hundred frames first, so the particles
// have left their launch and spread as they do on screen. Benchmarks of one
// mode and count share that system. A single pass is timed inside a whole
// frame whose other passes run untimed, so the system goes on animating
// normally instead of, say, accelerating the same particles a hundred times.

#include "cmodetable.h"
#include "coffscreenapplication.h"
#include "cparticlesystem.h"
#include "crandom.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWarmUpFrames = 300;
const QSize kFrameSize(1920, 1080);
const QSize kLargeFrame(3840, 2160);

enum class EPass
{
    Fill,
    Draw,
    Accelerate,
    Move,
    Step,
    StepShown,
    StepCold,
    StepPaced,
    Paint
};

// One warmed-up system at a time, kept while the benchmarks of its mode and
// count run (they are registered together).
class CSystemCache
{
public:
    CParticleSystem* get(const int& _iMode, const int& _iParticles, const QSize& _cSize)
    {
        if (m_pSystem && m_iMode == _iMode && m_iParticles == _iParticles && m_cSize == _cSize)
            return m_pSystem.get();
        m_pSystem.reset();
        m_pSystem = std::make_unique<CParticleSystem>(_cSize);
        if (m_pSystem->getImage()->isNull())
            return nullptr;
        m_iMode = _iMode;
        m_iParticles = _iParticles;
        m_cSize = _cSize;
        m_pSystem->setMode(_iMode);
        m_pSystem->setScale(1);
        CRandom::srand(1);
        m_pSystem->setParticle(_iParticles);
        for (int i = 0; i < kWarmUpFrames; ++i)
            m_pSystem->step();
        return m_pSystem.get();
    }

private:
    std::unique_ptr<CParticleSystem> m_pSystem;
    int m_iMode = 0;
    int m_iParticles = 0;
    QSize m_cSize;
};

CSystemCache& cache()
{
    static CSystemCache s_cCache;
    return s_cCache;
}

// The frame's passes in order; the one under test is timed, the others not.
void frame(benchmark::State& _cState, CParticleSystem& _cSystem, const EPass& _ePass)
{
    const auto run = [&](const EPass& _eThis, auto&& _fWork) {
        if (_eThis == _ePass) {
            _fWork();
        } else {
            _cState.PauseTiming();
            _fWork();
            _cState.ResumeTiming();
        }
    };
    run(EPass::Fill, [&] { _cSystem.fillBlack(); });
    run(EPass::Draw, [&] { _cSystem.parallelDraw(); });
    run(EPass::Accelerate, [&] { _cSystem.parallelAccelerate(); });
    run(EPass::Move, [&] { _cSystem.moveParticles(); });
}

// Writes over more memory than the caches hold, as the saver's 40 ms between
// frames (the X server's copy, everything else the machine runs) leave them.
void evictCaches()
{
    static std::vector<quint64> s_vOther(std::size_t(256) << 17); // 256 MiB
    for (std::size_t i = 0; i < s_vOther.size(); i += 8)
        s_vOther[i] += 1;
    benchmark::ClobberMemory();
}

void benchFrame(benchmark::State& _cState, const int& _iMode, const int& _iParticles, const EPass& _ePass,
                const int& _iThreads, const QSize& _cSize)
{
    CParticleSystem* pSystem = cache().get(_iMode, _iParticles, _cSize);
    if (!pSystem) {
        _cState.SkipWithError("cannot allocate the frame");
        return;
    }
    pSystem->setThreads(_iThreads);
    // A window's backing store: an opaque surface the size of the widget.
    QImage cSurface(_cSize, QImage::Format_RGB32);
    cSurface.fill(Qt::black);
    for (auto _ : _cState) {
        if (_ePass == EPass::Step) {
            pSystem->step();
        } else if (_ePass == EPass::StepShown) {
            pSystem->step(cSurface);
        } else if (_ePass == EPass::StepCold) {
            _cState.PauseTiming();
            evictCaches();
            _cState.ResumeTiming();
            pSystem->step(cSurface);
        } else if (_ePass == EPass::StepPaced) {
            // The saver's rhythm: the processor idle until the next frame is due.
            _cState.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            _cState.ResumeTiming();
            pSystem->step(cSurface);
        } else if (_ePass == EPass::Paint) {
            // What paintEvent does: the frame drawn unscaled onto the backing store.
            QPainter cPainter(&cSurface);
            cPainter.drawImage(QPointF(0.0, 0.0), CParticleSystem::paintable(*pSystem->getImage()));
        } else {
            frame(_cState, *pSystem, _ePass);
        }
    }
    pSystem->setThreads(0);
    if (_ePass == EPass::StepShown || _ePass == EPass::StepCold || _ePass == EPass::StepPaced) {
        // The share of the frame the window system would be given to copy.
        qint64 iChanged = 0;
        for (const QRect& cRect : pSystem->changed())
            iChanged += static_cast<qint64>(cRect.width()) * cRect.height();
        _cState.SetLabel(
            "changed " +
            std::to_string(100 * iChanged / (static_cast<qint64>(_cSize.width()) * _cSize.height())) + " %");
    }
    _cState.counters["particles"] = benchmark::Counter(
        static_cast<double>(_cState.iterations()) * _iParticles, benchmark::Counter::kIsRate);
}

// One opaque black store into every pixel of a frame, in memory order.
void benchSequential(benchmark::State& _cState, const QSize& _cSize)
{
    QImage cFrame(_cSize, QImage::Format_RGB32);
    if (cFrame.isNull()) {
        _cState.SkipWithError("cannot allocate the frame");
        return;
    }
    for (auto _ : _cState) {
        cFrame.fill(0xFF000000u);
        benchmark::ClobberMemory();
    }
    // Built-in rates, not counters: the CSV output wants every row's counters the same.
    _cState.SetBytesProcessed(static_cast<std::int64_t>(_cState.iterations()) *
                              static_cast<std::int64_t>(cFrame.sizeInBytes()));
}

// _iStores stores at pixels spread evenly at random over a frame, new ones
// each round (a few sets in turn, made beforehand), in random order or
// grouped by address as the frame's record groups them.
void benchScattered(benchmark::State& _cState, const QSize& _cSize, const int& _iStores,
                    const bool& _bGrouped, const bool& _bCold)
{
    QImage cFrame(_cSize, QImage::Format_RGB32);
    if (cFrame.isNull()) {
        _cState.SkipWithError("cannot allocate the frame");
        return;
    }
    cFrame.fill(0xFF000000u);
    const quint32 iPixels = static_cast<quint32>(_cSize.width()) * static_cast<quint32>(_cSize.height());
    constexpr int Sets = 8;
    std::vector<std::vector<quint32>> vSets(Sets);
    quint64 iRandom = 1;
    for (std::vector<quint32>& vSet : vSets) {
        vSet.resize(static_cast<std::size_t>(_iStores));
        for (quint32& iPixel : vSet) {
            iRandom = iRandom * 6364136223846793005ULL + 1442695040888963407ULL;
            iPixel = static_cast<quint32>((iRandom >> 32) % iPixels);
        }
        if (_bGrouped)
            std::sort(vSet.begin(), vSet.end());
    }
    QRgb* const pBits = reinterpret_cast<QRgb*>(cFrame.bits());
    int iSet = 0;
    for (auto _ : _cState) {
        if (_bCold) {
            _cState.PauseTiming();
            evictCaches();
            _cState.ResumeTiming();
        }
        for (const quint32 iPixel : vSets[static_cast<std::size_t>(iSet)])
            pBits[iPixel] = 0xFF808080u;
        benchmark::ClobberMemory();
        iSet = (iSet + 1) % Sets;
    }
    _cState.SetItemsProcessed(static_cast<std::int64_t>(_cState.iterations()) * _iStores);
}

// What a step must at least move of the particles themselves: every byte
// of _iParticles particles of _iBytes each read and written once, in order,
// from caches emptied as the saver finds them.
void benchParticleStream(benchmark::State& _cState, const int& _iParticles, const int& _iBytes)
{
    std::vector<double> vBlock(
        static_cast<std::size_t>(_iParticles) * static_cast<std::size_t>(_iBytes) / sizeof(double), 1.0);
    for (auto _ : _cState) {
        _cState.PauseTiming();
        evictCaches();
        _cState.ResumeTiming();
        for (double& d : vBlock)
            d += 1.0;
        benchmark::ClobberMemory();
    }
    _cState.SetBytesProcessed(static_cast<std::int64_t>(_cState.iterations()) *
                              static_cast<std::int64_t>(vBlock.size() * sizeof(double)));
}

const char* modeName(const int& _iMode)
{
    return CModeTable::Names[static_cast<std::size_t>(_iMode)];
}

const char* passName(const EPass& _ePass)
{
    switch (_ePass) {
    case EPass::Fill:
        return "fill";
    case EPass::Draw:
        return "draw";
    case EPass::Accelerate:
        return "accelerate";
    case EPass::Move:
        return "move";
    case EPass::Step:
        return "step";
    case EPass::StepShown:
        return "step-shown";
    case EPass::StepCold:
        return "step-cold";
    case EPass::StepPaced:
        return "step-paced";
    case EPass::Paint:
        return "paint";
    }
    return "";
}

void registerAll()
{
    for (const int iParticles : {100000, 500000}) {
        // Fewer rounds for the larger count: each costs five times as much.
        const int iIterations = iParticles == 100000 ? 100 : 20;
        for (const int iMode : {0, 1, 2, 3}) {
            for (const EPass ePass : {EPass::Step, EPass::StepShown, EPass::Fill, EPass::Draw,
                                      EPass::Accelerate, EPass::Move, EPass::Paint}) {
                // Fill and paint run on the calling thread alone.
                const bool bWorkers = ePass != EPass::Fill && ePass != EPass::Paint;
                for (const int iThreads : {1, 0}) {
                    if (!bWorkers && iThreads == 0)
                        continue;
                    std::string sName = std::string(passName(ePass)) + "/" + modeName(iMode) + "/" +
                                        std::to_string(iParticles);
                    if (bWorkers)
                        sName += iThreads == 1 ? "/workers:1" : "/workers:default";
                    benchmark::RegisterBenchmark(sName.c_str(), benchFrame, iMode, iParticles, ePass,
                                                 iThreads, kFrameSize)
                        ->Unit(benchmark::kMillisecond)
                        ->UseRealTime()
                        ->Iterations(ePass == EPass::Paint ? 3 * iIterations : iIterations);
                }
            }
        }
    }
    // One row per mode: PASS/MODE/COUNT/LABEL, on the default workers.
    const auto addModes = [](const char* _pPass, const int& _iParticles, const std::string& _sLabel,
                             const EPass& _ePass, const QSize& _cSize, const int& _iIterations) {
        for (const int iMode : {0, 1, 2, 3})
            benchmark::RegisterBenchmark((std::string(_pPass) + "/" + modeName(iMode) + "/" +
                                          std::to_string(_iParticles) + "/" + _sLabel)
                                             .c_str(),
                                         benchFrame, iMode, _iParticles, _ePass, 0, _cSize)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(_iIterations);
    };
    const auto sizeName = [](const QSize& _cSize) {
        return std::to_string(_cSize.width()) + "x" + std::to_string(_cSize.height());
    };
    // A million particles: the whole step only.
    addModes("step", 1000000, "workers:default", EPass::Step, kFrameSize, 10);
    // The saver's defaults on a 4K monitor, into its shown memory.
    addModes("step-shown", 100000, sizeName(kLargeFrame), EPass::StepShown, kLargeFrame, 50);
    // The same with every cache emptied before each step, and after 40 ms
    // of idleness and nothing else: as the saver meets them.
    for (const QSize& cSize : {kFrameSize, kLargeFrame})
        addModes("step-cold", 100000, sizeName(cSize), EPass::StepCold, cSize, 30);
    addModes("step-paced", 100000, sizeName(kFrameSize), EPass::StepPaced, kFrameSize, 50);
    for (const QSize& cSize : {kFrameSize, kLargeFrame}) {
        const std::string sSize = sizeName(cSize);
        benchmark::RegisterBenchmark(("floor/sequential/" + sSize).c_str(), benchSequential, cSize)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(50);
        for (const bool bGrouped : {false, true})
            benchmark::RegisterBenchmark(
                ("floor/scattered/" + sSize + (bGrouped ? "/200000/grouped" : "/200000/random")).c_str(),
                benchScattered, cSize, 200000, bGrouped, false)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(50);
        benchmark::RegisterBenchmark(("floor/scattered/" + sSize + "/200000/random/cold").c_str(),
                                     benchScattered, cSize, 200000, false, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(30);
    }
    // 72 bytes: a "Rotor" particle.
    benchmark::RegisterBenchmark("floor/particles/100000/cold", benchParticleStream, 100000, 72)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(30);
}

} // namespace

int main(int argc, char** argv)
{
    // The engine draws on an application; the offscreen platform needs no display.
    const COffscreenApplication cApplication(argv[0]);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
