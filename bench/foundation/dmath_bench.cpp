// Our tangent, arc sine, arc tangent, atan2 and power against the C library's tanf, asinf,
// atanf, atan2f and powf over the same 10^6 seeded arguments each; "ratio" is our time over
// theirs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "bench/support/time_against.h"
#include "foundation/DMathTrig.h"

namespace {

constexpr int kArguments = 1000000;

using Pairs = std::vector<std::pair<float, float>>;

// Arguments drawn uniformly from [low1, high1] x [low2, high2] (the second unused by the
// functions of one argument).
Pairs Arguments(float low1, float high1, float low2, float high2) {
    std::mt19937 random(54);
    std::uniform_real_distribution<float> first(low1, high1), second(low2, high2);
    Pairs arguments(kArguments);
    for (auto& [a, b] : arguments) {
        a = first(random);
        b = second(random);
    }
    return arguments;
}

template <class F>
void SumOver(const Pairs& arguments, F f) {
    float sum = 0.0f;
    for (const auto& [a, b] : arguments) sum += f(a, b);
    benchmark::DoNotOptimize(sum);
}

template <class Ours, class Theirs>
void Compare(benchmark::State& state, const Pairs& arguments, Ours ours, Theirs theirs) {
    tessera::bench::timeAgainst(
        state, [&] { SumOver(arguments, ours); }, [&] { SumOver(arguments, theirs); }, "libc_us");
}

void Tan(benchmark::State& state) {
    Compare(
        state, Arguments(-3.1415926f, 3.1415926f, 0.0f, 0.0f),
        [](float x, float) { return mirel::DMathTan(x); }, [](float x, float) { return tanf(x); });
}
void Asin(benchmark::State& state) {
    Compare(
        state, Arguments(-1.0f, 1.0f, 0.0f, 0.0f),
        [](float x, float) { return mirel::DMathAsin(x); },
        [](float x, float) { return asinf(x); });
}
void Atan(benchmark::State& state) {
    Compare(
        state, Arguments(-10.0f, 10.0f, 0.0f, 0.0f),
        [](float x, float) { return mirel::DMathAtan(x); },
        [](float x, float) { return atanf(x); });
}
void Atan2(benchmark::State& state) {
    Compare(
        state, Arguments(-1000.0f, 1000.0f, -1000.0f, 1000.0f),
        [](float y, float x) { return mirel::DMathAtan2(y, x); },
        [](float y, float x) { return atan2f(y, x); });
}
void Pow(benchmark::State& state) {
    Compare(
        state, Arguments(0.0f, 10.0f, -10.0f, 10.0f),
        [](float a, float b) { return mirel::DMathPow(a, b); },
        [](float a, float b) { return powf(a, b); });
}
BENCHMARK(Tan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Asin)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Atan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Atan2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Pow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
