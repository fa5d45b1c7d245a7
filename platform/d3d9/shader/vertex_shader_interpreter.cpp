/*
 * Implements the vertex interpreter in the same shape as the pixel one. The difference is that its
 * constant file can grow past kVertexConstantRegisters, as far as the caller supplies registers
 * (up to kSoftwareVertexConstantRegisters), and run hands the executor all four output files.
 */
#include "platform/d3d9/shader/vertex_shader_interpreter.h"

#include <algorithm>
#include <stdexcept>

#include "platform/d3d9/shader/lane_executor.h"

namespace platform::d3d9::shader {

VertexShaderInterpreter::VertexShaderInterpreter(const DecodedShader& shader, LaneBuild build)
    : shader_(shader), program_(compileLanes(shader)), build_(build) {
    if (shader.kind != ShaderKind::Vertex) throw std::invalid_argument("not a vertex shader");
    setConstants({});
}

void VertexShaderInterpreter::setConstants(std::span<const Float4> constants) {
    // The file reaches past the registers a shader names directly only as far as the caller's
    // registers do; relative reads beyond it read 0 like unset registers.
    const uint32_t given =
        static_cast<uint32_t>(std::min<size_t>(constants.size(), kSoftwareVertexConstantRegisters));
    // The file is never shorter than kVertexConstantRegisters: with 3 registers given it still has
    // kVertexConstantRegisters entries, and with more given than that it has exactly as many as
    // were given.
    constants_ =
        mergeConstants(shader_, constants.data(), given, std::max(given, kVertexConstantRegisters));
    broadcastConstants_ = broadcastConstants(program_, constants_);
}

void VertexShaderInterpreter::run(VertexLanes& lanes, uint32_t laneCount) const {
    laneCount = std::min(laneCount, kLanes);
    LaneRegisterFiles files;
    files.inputs = lanes.inputs;
    files.constants = constants_.data();
    files.broadcastConstants = broadcastConstants_.data();
    // The length here follows the last setConstants call, where the pixel interpreter passes a
    // fixed count.
    files.constantCount = static_cast<uint32_t>(constants_.size());
    files.position = &lanes.position;
    files.fog = &lanes.fog;
    files.colours = lanes.colours;
    files.texcoords = lanes.texcoords;
    resetLaneRegisters(program_, files);
    executeLanes(program_, files, laneCount, build_);
}

}  // namespace platform::d3d9::shader
