/*
 * Implements the pixel interpreter. The constructor compiles the shader once into a lane program,
 * and setConstants rebuilds the merged constant file and its broadcast table from it. Each run
 * then points a local set of register files at the caller's batch, resets the registers and
 * executes the program.
 */
#include "platform/d3d9/shader/pixel_shader_interpreter.h"

#include <algorithm>
#include <stdexcept>

#include "platform/d3d9/shader/lane_executor.h"

namespace platform::d3d9::shader {

PixelShaderInterpreter::PixelShaderInterpreter(const DecodedShader& shader, LaneBuild build)
    : shader_(shader), program_(compileLanes(shader)), build_(build) {
    if (shader.kind != ShaderKind::Pixel) throw std::invalid_argument("not a pixel shader");
    // Builds the constants even if the caller never sets any, so run always has a full file and
    // broadcast table to point at.
    setConstants({});
}

void PixelShaderInterpreter::setConstants(std::span<const Float4> constants) {
    constants_ = mergeConstants(
        shader_, constants.data(),
        static_cast<uint32_t>(std::min<size_t>(constants.size(), kPixelConstantRegisters)),
        kPixelConstantRegisters);
    // Built from the merged file, so def values also win in broadcast reads.
    broadcastConstants_ = broadcastConstants(program_, constants_);
}

void PixelShaderInterpreter::run(PixelLanes& lanes, uint32_t laneCount,
                                 ShaderSampler& sampler) const {
    // A batch holds no more than kLanes lanes, so a larger count would let texld sample lanes that
    // do not exist.
    laneCount = std::min(laneCount, kLanes);
    LaneRegisterFiles files;
    files.inputs = lanes.colours;
    files.textures = lanes.texcoords;
    files.constants = constants_.data();
    files.broadcastConstants = broadcastConstants_.data();
    files.constantCount = kPixelConstantRegisters;
    files.colours = &lanes.colour;
    files.sampler = &sampler;
    resetLaneRegisters(program_, files);
    executeLanes(program_, files, laneCount, build_);
}

}  // namespace platform::d3d9::shader
