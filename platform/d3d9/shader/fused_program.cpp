/*
 * Compiles a lane program into fused steps and runs them. compileFused walks the operations in
 * order. addKernelSteps turns each direct componentwise, dot or matrix instruction that does not
 * read through a0 into kernel steps, with resolved rows and sign masks. Any other operation
 * becomes one step whose kernel hands its operation index back to the lane executor. executeFused
 * builds one FusedRun from the register files and calls every step's kernel in program order, so
 * executor steps see the results of earlier kernel steps.
 */
#include "platform/d3d9/shader/fused_program.h"

#include "platform/d3d9/shader/fused_kernel_table.h"

namespace platform::d3d9::shader {
namespace {

// Only the float sign bit; the kernels XOR it into a source chunk to negate it.
constexpr uint32_t kSignBit = 0x80000000u;

// The componentwise instructions with a kernel, in FusedOp order.
constexpr Opcode kFusedOpcodes[kFusedOps] = {
    Opcode::Mov, Opcode::Add, Opcode::Sub, Opcode::Mul, Opcode::Mad, Opcode::Min, Opcode::Max,
    Opcode::Slt, Opcode::Sge, Opcode::Frc, Opcode::Abs, Opcode::Lrp, Opcode::Cmp};

// A linear search whose index is the FusedOp, because kFusedOpcodes lists the opcodes in FusedOp
// order; `op` is left untouched when it returns false.
bool fusedOpOf(Opcode opcode, FusedOp& op) {
    for (uint32_t at = 0; at < kFusedOps; ++at) {
        if (kFusedOpcodes[at] != opcode) continue;
        op = static_cast<FusedOp>(at);
        return true;
    }
    return false;
}

FusedRow rowOf(LaneFile file, uint32_t reg, uint32_t component) {
    // Four rows per register, for example r2.z is row 2 * 4 + 2 = 10.
    return {static_cast<uint8_t>(file), static_cast<uint16_t>(reg * 4 + component)};
}

// Component k of `source` as the executor reads it for result component k.
FusedRow sourceRow(const LaneSource& source, uint32_t k) {
    // A non-relative constant's index is already its broadcast slot, so the row addresses the
    // broadcast table.
    return rowOf(source.file, source.index, source.components[k]);
}

// Runs the step's operation through the lane executor.
void executorStep(const FusedStep& step, const FusedRun& run) {
    // Needs run.program to be the program the steps were compiled from, or the index selects the
    // wrong operation.
    executeLaneOperation(run.program->operations[step.operation], *run.files, run.laneCount);
}

FusedStep componentwiseStep(const LaneOperation& op, FusedOp fused, const FusedKernels& kernels) {
    FusedStep step;
    // The table is indexed by FusedOp and then by saturation.
    step.kernel = kernels.componentwise[static_cast<uint32_t>(fused)][op.saturate ? 1 : 0];
    for (uint32_t s = 0; s < op.sourceCount; ++s)
        step.signs[s] = op.sources[s].negate ? kSignBit : 0;
    // Written components are packed, so count ends as the number of mask bits. For mask 0b1010,
    // entry 0 is y and entry 1 is w, each with the source rows its swizzle picks for that
    // component.
    for (uint32_t k = 0; k < 4; ++k) {
        if (!(op.writeMask & (1u << k))) continue;
        step.destinations[step.count] = rowOf(op.destinationFile, op.destinationIndex, k);
        for (uint32_t s = 0; s < op.sourceCount; ++s)
            step.sources[s][step.count] = sourceRow(op.sources[s], k);
        ++step.count;
    }
    return step;
}

FusedStep dotStep(const LaneOperation& op, uint32_t components, const FusedKernels& kernels) {
    FusedStep step;
    // One sum goes to every written component. Sources are read through their swizzle at
    // components 0 to components - 1, whatever the mask.
    step.kernel = kernels.dot[components == 4 ? 1 : 0][op.saturate ? 1 : 0];
    for (uint32_t s = 0; s < 2; ++s) {
        step.signs[s] = op.sources[s].negate ? kSignBit : 0;
        for (uint32_t k = 0; k < components; ++k) step.sources[s][k] = sourceRow(op.sources[s], k);
    }
    for (uint32_t k = 0; k < 4; ++k)
        if (op.writeMask & (1u << k))
            step.destinations[step.count++] = rowOf(op.destinationFile, op.destinationIndex, k);
    return step;
}

// A matrix instruction as one dot step per matrix row, each writing its own component (the
// decoder requires the full mask). The rows are consecutive registers, or consecutive slots
// of the broadcast constants.
void addMatrixSteps(const LaneOperation& op, const FusedKernels& kernels,
                    std::vector<FusedStep>& steps) {
    // M3x3 takes three components and the other matrix opcodes take four; matrixRows gives the
    // number of steps.
    const uint32_t components = op.opcode == Opcode::M3x3 ? 3 : 4;
    const LaneSource& vector = op.sources[0];
    const LaneSource& rows = op.sources[1];
    for (uint32_t row = 0; row < matrixRows(op.opcode); ++row) {
        FusedStep step;
        step.kernel = kernels.dot[components == 4 ? 1 : 0][op.saturate ? 1 : 0];
        step.signs[0] = vector.negate ? kSignBit : 0;
        for (uint32_t k = 0; k < components; ++k) {
            step.sources[0][k] = sourceRow(vector, k);
            step.sources[1][k] = rowOf(rows.file, rows.index + row, k);
        }
        // Step `row` writes only component `row` of the destination, so M4x3 writes x, y and z.
        step.destinations[0] = rowOf(op.destinationFile, op.destinationIndex, row);
        step.count = 1;
        steps.push_back(step);
    }
}

// The kernels cannot gather through a0, so such operations fall back to the executor.
bool readsThroughAddress(const LaneOperation& op) {
    for (uint32_t s = 0; s < op.sourceCount; ++s)
        if (op.sources[s].relative) return true;
    return false;
}

// The kernel steps of `op`, or false where it has none: staged results, a0 and the
// instructions without a kernel.
bool addKernelSteps(const LaneOperation& op, const FusedKernels& kernels,
                    std::vector<FusedStep>& steps) {
    // A non-direct operation must stage its result, which the kernels never do.
    if (!op.direct || readsThroughAddress(op)) return false;
    FusedOp componentwise{};
    if (fusedOpOf(op.opcode, componentwise)) {
        steps.push_back(componentwiseStep(op, componentwise, kernels));
    } else if (op.opcode == Opcode::Dp3 || op.opcode == Opcode::Dp4) {
        steps.push_back(dotStep(op, op.opcode == Opcode::Dp3 ? 3 : 4, kernels));
    } else if (matrixRows(op.opcode) != 0) {
        addMatrixSteps(op, kernels, steps);
    } else {
        return false;
    }
    return true;
}

// A missing file gives a null row pointer, so the kernels never address it.
const float* firstRow(const LaneVector* file) { return file ? file->c[0] : nullptr; }
float* firstRow(LaneVector* file) { return file ? file->c[0] : nullptr; }

}  // namespace

FusedProgram compileFused(const LaneProgram& program, const FusedKernels& kernels) {
    FusedProgram fused;
    for (size_t at = 0; at < program.operations.size(); ++at) {
        // The matrix path can add several steps for one operation; any operation without kernel
        // steps becomes one executor step.
        if (addKernelSteps(program.operations[at], kernels, fused.steps)) continue;
        FusedStep step;
        step.kernel = executorStep;
        step.operation = static_cast<uint32_t>(at);
        fused.steps.push_back(step);
    }
    return fused;
}

FusedProgram compileFused(const LaneProgram& program) {
    // The CPU check and the table choice happen once, on the first call.
    static const FusedKernels& kernels =
        __builtin_cpu_supports("avx2") ? avx2FusedKernels() : baselineFusedKernels();
    return compileFused(program, kernels);
}

void executeFused(const FusedProgram& fused, const LaneProgram& program, LaneRegisterFiles& files,
                  uint32_t laneCount) {
    // Input, texture and constant files have null targets, because no instruction writes them.
    const FusedRun run{{firstRow(files.temps), firstRow(files.inputs), firstRow(files.textures),
                        firstRow(files.broadcastConstants), firstRow(files.position),
                        firstRow(files.fog), firstRow(files.colours), firstRow(files.texcoords)},
                       {firstRow(files.temps), nullptr, nullptr, nullptr, firstRow(files.position),
                        firstRow(files.fog), firstRow(files.colours), firstRow(files.texcoords)},
                       &program,
                       &files,
                       laneCount};
    // Steps must run in order, since each may read rows that earlier steps wrote.
    for (const FusedStep& step : fused.steps) step.kernel(step, run);
}

}  // namespace platform::d3d9::shader
