#pragma once
// The step kernels of fused programs, included by fused_kernels_baseline.cpp and
// fused_kernels_avx2.cpp (compiled for AVX2). Each runs its instruction over all kLanes lanes,
// eight at a time, with the operations and roundings of the lane executor in its order, so a
// lane's bits are the executor's. Everything here has internal linkage, so each build keeps
// its own copy; chunks pass by value only between functions of one build.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/shader/fused_kernel_table.h"

namespace platform::d3d9::shader {
namespace {

constexpr uint32_t kChunkLanes = 8;
using Chunk = float __attribute__((vector_size(kChunkLanes * sizeof(float))));
using ChunkBits = uint32_t __attribute__((vector_size(kChunkLanes * sizeof(float))));
constexpr Chunk kZero{};
constexpr Chunk kOne = kZero + 1.0f;

// A source chunk with its sign bits flipped where `sign` has them: the negated source.
Chunk loadSigned(const float* at, ChunkBits sign) {
    ChunkBits bits;
    std::memcpy(&bits, at, sizeof(ChunkBits));
    bits ^= sign;
    Chunk chunk;
    std::memcpy(&chunk, &bits, sizeof(Chunk));
    return chunk;
}

void store(float* at, Chunk chunk) { std::memcpy(at, &chunk, sizeof(Chunk)); }

Chunk saturate(Chunk value) {
    return value > kZero ? (value < kOne ? value : kOne) : kZero;  // NaN gives 0
}

template <typename Function>
Chunk eachLane(Chunk value, Function function) {
    for (uint32_t i = 0; i < kChunkLanes; ++i) value[i] = function(value[i]);
    return value;
}

const float* sourceRow(const FusedRun& run, FusedRow row) {
    return run.sources[row.file] + size_t{row.row} * kLanes;
}

float* targetRow(const FusedRun& run, FusedRow row) {
    return run.targets[row.file] + size_t{row.row} * kLanes;
}

template <FusedOp op>
constexpr uint32_t sourcesOf() {
    switch (op) {
    case FusedOp::Mov:
    case FusedOp::Frc:
    case FusedOp::Abs:
        return 1;
    case FusedOp::Mad:
    case FusedOp::Lrp:
    case FusedOp::Cmp:
        return 3;
    default:
        return 2;
    }
}

template <FusedOp op>
Chunk apply(Chunk x, Chunk y, Chunk z) {
    if constexpr (op == FusedOp::Mov) return x;
    if constexpr (op == FusedOp::Add) return x + y;
    if constexpr (op == FusedOp::Sub) return x - y;
    if constexpr (op == FusedOp::Mul) return x * y;
    if constexpr (op == FusedOp::Mad) {
        const Chunk product = x * y;
        return product + z;
    }
    if constexpr (op == FusedOp::Min) return x < y ? x : y;
    if constexpr (op == FusedOp::Max) return x > y ? x : y;
    if constexpr (op == FusedOp::Slt) return x < y ? kOne : kZero;
    if constexpr (op == FusedOp::Sge) return x >= y ? kOne : kZero;
    if constexpr (op == FusedOp::Frc) return eachLane(x, [](float v) { return v - std::floor(v); });
    if constexpr (op == FusedOp::Abs) return eachLane(x, [](float v) { return std::fabs(v); });
    if constexpr (op == FusedOp::Lrp) {
        const Chunk span = y - z;
        const Chunk scaled = x * span;
        return scaled + z;
    }
    if constexpr (op == FusedOp::Cmp) return x >= kZero ? y : z;
    (void)y;
    (void)z;
}

// destination row c = op(source rows c), for each destination row in order, a chunk read
// before it is written: the compiler checked that no row is written before a later one reads it.
template <FusedOp op, bool saturated>
void componentwise(const FusedStep& step, const FusedRun& run) {
    constexpr uint32_t sources = sourcesOf<op>();
    const ChunkBits signX = ChunkBits{} + step.signs[0];
    const ChunkBits signY = ChunkBits{} + step.signs[1];
    const ChunkBits signZ = ChunkBits{} + step.signs[2];
    for (uint32_t c = 0; c < step.count; ++c) {
        float* to = targetRow(run, step.destinations[c]);
        const float* x = sourceRow(run, step.sources[0][c]);
        const float* y = sources > 1 ? sourceRow(run, step.sources[1][c]) : x;
        const float* z = sources > 2 ? sourceRow(run, step.sources[2][c]) : x;
        for (uint32_t at = 0; at < kLanes; at += kChunkLanes) {
            const Chunk a = loadSigned(x + at, signX);
            const Chunk b = sources > 1 ? loadSigned(y + at, signY) : kZero;
            const Chunk d = sources > 2 ? loadSigned(z + at, signZ) : kZero;
            const Chunk value = apply<op>(a, b, d);
            store(to + at, saturated ? saturate(value) : value);
        }
    }
}

// Every destination row = the dot product of the first `components` rows of sources 0 and 1,
// summed from x onward.
template <uint32_t components, bool saturated>
void dot(const FusedStep& step, const FusedRun& run) {
    const ChunkBits signA = ChunkBits{} + step.signs[0];
    const ChunkBits signB = ChunkBits{} + step.signs[1];
    const float* a[components];
    const float* b[components];
    for (uint32_t k = 0; k < components; ++k) {
        a[k] = sourceRow(run, step.sources[0][k]);
        b[k] = sourceRow(run, step.sources[1][k]);
    }
    float* to[4];
    for (uint32_t c = 0; c < step.count; ++c) to[c] = targetRow(run, step.destinations[c]);
    for (uint32_t at = 0; at < kLanes; at += kChunkLanes) {
        Chunk sum = loadSigned(a[0] + at, signA) * loadSigned(b[0] + at, signB);
        for (uint32_t k = 1; k < components; ++k)
            sum = sum + loadSigned(a[k] + at, signA) * loadSigned(b[k] + at, signB);
        if (saturated) sum = saturate(sum);
        for (uint32_t c = 0; c < step.count; ++c) store(to[c] + at, sum);
    }
}

template <FusedOp op>
constexpr void setComponentwise(FusedKernels& table) {
    table.componentwise[static_cast<uint32_t>(op)][0] = componentwise<op, false>;
    table.componentwise[static_cast<uint32_t>(op)][1] = componentwise<op, true>;
}

FusedKernels makeKernels() {
    FusedKernels table{};
    setComponentwise<FusedOp::Mov>(table);
    setComponentwise<FusedOp::Add>(table);
    setComponentwise<FusedOp::Sub>(table);
    setComponentwise<FusedOp::Mul>(table);
    setComponentwise<FusedOp::Mad>(table);
    setComponentwise<FusedOp::Min>(table);
    setComponentwise<FusedOp::Max>(table);
    setComponentwise<FusedOp::Slt>(table);
    setComponentwise<FusedOp::Sge>(table);
    setComponentwise<FusedOp::Frc>(table);
    setComponentwise<FusedOp::Abs>(table);
    setComponentwise<FusedOp::Lrp>(table);
    setComponentwise<FusedOp::Cmp>(table);
    table.dot[0][0] = dot<3, false>;
    table.dot[0][1] = dot<3, true>;
    table.dot[1][0] = dot<4, false>;
    table.dot[1][1] = dot<4, true>;
    return table;
}

}  // namespace
}  // namespace platform::d3d9::shader
