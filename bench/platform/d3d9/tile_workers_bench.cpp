// The cost of handing a run to the tile threads, the part of every draw that no thread count
// shares out: runs of 2 and 16 tiles with no work or about a microsecond a tile, on 2 and 4
// threads, both kinds (owners begin their shares, or any thread takes any tile). The figure
// is the time of one run; with no work it is the hand-off alone.
#include <benchmark/benchmark.h>

#include <functional>

#include "platform/d3d9/pipeline/tile_workers.h"

namespace {

// About a microsecond of arithmetic the compiler cannot drop.
void busyWork(unsigned steps) {
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < steps; ++i) sink = sink + i;
}

void tileRuns(benchmark::State& state) {
    platform::d3d9::TileWorkers workers(static_cast<unsigned>(state.range(0)));
    const auto tiles = static_cast<unsigned>(state.range(1));
    const unsigned steps = state.range(2) != 0 ? 2000 : 0;
    const bool anyThread = state.range(3) != 0;
    const std::function<void(unsigned)> work = [&](unsigned) { busyWork(steps); };
    for (auto _ : state) {
        if (anyThread)
            workers.runAny(tiles, work);
        else
            workers.run(tiles, work);
    }
}

}  // namespace

BENCHMARK(tileRuns)
    ->ArgNames({"threads", "tiles", "work", "any"})
    ->ArgsProduct({{2, 4}, {2, 16}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
