#include "platform/d3d9/pipeline/shader_vertices.h"

#include <algorithm>
#include <memory>

namespace platform::d3d9 {
namespace {

using shader::kLanes;
using shader::LaneVector;

void readLane(const LaneVector& v, std::uint32_t lane, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = v.c[c][lane];
}

}  // namespace

ShaderVertexProcessor::ShaderVertexProcessor(const shader::DecodedShader& shader,
                                             std::span<const shader::Float4> constants,
                                             const FvfLayout& layout)
    : shader_(shader), interpreter_(shader) {
    interpreter_.setConstants(constants);
    for (const shader::InputDeclaration& input : shader.inputs)
        if (input.type == shader::RegisterType::Input)
            inputs_.push_back(
                {input.index, locateShaderInput(layout, input.usage, input.usageIndex)});
}

void ShaderVertexProcessor::process(const std::uint8_t* const vertices[], std::size_t count,
                                    ShadedVertex out[], TileWorkers& workers,
                                    const ShadedBatch& then) {
    const auto batches = static_cast<unsigned>((count + kLanes - 1) / kLanes);
    const auto shade = [&](unsigned batch) {
        // Each thread keeps its lanes from batch to batch and draw to draw, zeroed once; lanes
        // past the live ones hold what earlier batches loaded, which no live lane reads.
        thread_local std::unique_ptr<shader::VertexLanes> lanes;
        if (!lanes) lanes = std::make_unique<shader::VertexLanes>();
        const std::size_t first = std::size_t{batch} * kLanes;
        const auto live = static_cast<std::uint32_t>(std::min<std::size_t>(kLanes, count - first));
        shadeBatch(vertices, first, live, *lanes, out);
        then(first, live);
    };
    // A single batch (the screen passes' four corners) is shaded without waking the workers.
    if (batches == 1)
        shade(0);
    else if (batches > 1)
        workers.runAny(batches, shade);
}

void ShaderVertexProcessor::shadeBatch(const std::uint8_t* const vertices[], std::size_t first,
                                       std::uint32_t live, shader::VertexLanes& lanes,
                                       ShadedVertex out[]) const {
    const std::uint32_t written = shader_.writtenOutputs;
    for (const LocatedInput& input : inputs_) {
        LaneVector& reg = lanes.inputs[input.index];
        readShaderInputs(vertices + first, live, input.source,
                         {reg.c[0], reg.c[1], reg.c[2], reg.c[3]});
    }
    interpreter_.run(lanes, live);
    for (std::uint32_t lane = 0; lane < live; ++lane) {
        ShadedVertex& v = out[first + lane];
        readLane(lanes.position, lane, v.position);
        for (int k = 0; k < 2; ++k) {
            if (written & (shader::kOutputColour0 << k)) {
                readLane(lanes.colours[k], lane, v.colour[k]);
                for (float& c : v.colour[k])
                    c = std::clamp(c, 0.0f, 1.0f);  // NaN stays, becomes 0 later
            } else {
                const float fallback = k == 0 ? 1.0f : 0.0f;
                v.colour[k][0] = v.colour[k][1] = v.colour[k][2] = fallback;
                v.colour[k][3] = 1.0f;
            }
        }
        v.fog = (written & shader::kOutputFog) ? lanes.fog.c[0][lane] : 1.0f;
        for (int t = 0; t < kTexCoordSets; ++t) {
            if (written & (shader::kOutputTexcoord0 << t)) {
                readLane(lanes.texcoords[t], lane, v.tex[t]);
            } else {
                v.tex[t][0] = v.tex[t][1] = v.tex[t][2] = 0.0f;
                v.tex[t][3] = 1.0f;
            }
        }
    }
}

}  // namespace platform::d3d9
