#pragma once
// A shader program compiled a second time, into steps that each run one whole instruction over
// all lanes with nothing left to decide: its register rows are resolved, its sources' negations
// are sign masks and the kernel is chosen for its opcode, saturation and instruction set. The
// lane executor's program stays the reference: an instruction the steps do not cover (a0
// writes and reads, the scalar and normalising instructions, texld, results that must be
// staged) runs as the executor runs it, so every lane gets the executor's bits.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/d3d9/shader/lane_executor.h"

namespace platform::d3d9::shader {

// One component row of a register file: the file's first row + row * kLanes.
struct FusedRow {
    uint8_t file = 0;  // a LaneFile
    uint16_t row = 0;  // register * 4 + component
};

struct FusedStep;

// The register files of one batch as rows, and what an executor-run step needs.
struct FusedRun {
    const float* sources[kLaneFileCount];  // by LaneFile
    float* targets[kLaneFileCount];        // the files results go to, by LaneFile
    const LaneProgram* program;
    LaneRegisterFiles* files;
    uint32_t laneCount;
};

using FusedKernel = void (*)(const FusedStep& step, const FusedRun& run);

struct FusedStep {
    FusedKernel kernel = nullptr;
    uint8_t count = 0;       // destination rows written
    uint32_t operation = 0;  // the LaneProgram operation, for steps the executor runs
    uint32_t signs[3]{};     // per source: 0x80000000 where it is negated
    std::array<FusedRow, 4> destinations;
    // Componentwise steps: the row each destination reads of each source. Dot steps: the
    // components of sources 0 and 1 in order.
    std::array<std::array<FusedRow, 4>, 3> sources;
};

struct FusedProgram {
    std::vector<FusedStep> steps;
};

// How the shader interpreters run a batch: through the fused program, or operation by
// operation in the lane executor (the reference the fused program is held to).
enum class ShaderPath : uint8_t { Fused, Executor };

// `program` must be the one the steps run with in executeFused().
FusedProgram compileFused(const LaneProgram& program);

// Runs the batch as executeLanes(program, ...) would, with the same bits in every lane; the
// registers are reset by the caller (resetLaneRegisters) as for executeLanes.
void executeFused(const FusedProgram& fused, const LaneProgram& program, LaneRegisterFiles& files,
                  uint32_t laneCount);

}  // namespace platform::d3d9::shader
