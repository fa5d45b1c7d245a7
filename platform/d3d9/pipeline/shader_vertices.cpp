#include "platform/d3d9/pipeline/shader_vertices.h"

#include <xmmintrin.h>

#include <algorithm>
#include <memory>

namespace platform::d3d9 {
namespace {

using shader::kLanes;
using shader::LaneVector;

// The group of vertices written at once: four lanes, one SSE2 register of each component.
constexpr std::uint32_t kGroup = 4;
static_assert(kLanes % kGroup == 0);

// Lanes [lane, lane + 4) of `v` as rows, row i holding lane + i's (x, y, z, w).
void lanesAsRows(const LaneVector& v, std::uint32_t lane, __m128 (&rows)[4]) {
    for (int c = 0; c < 4; ++c) rows[c] = _mm_load_ps(v.c[c] + lane);
    _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
}

// std::clamp(c, 0, 1) of each component, NaN staying: max and min return their second
// operand where the comparison fails.
__m128 clampColour(__m128 c) {
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), c));
}

// The vertices of lanes [lane, lane + 4) into group[0..4), outputs the shader leaves unwritten
// as their fixed-function defaults.
void storeGroup(const shader::VertexLanes& lanes, std::uint32_t written, std::uint32_t lane,
                ShadedVertex* group) {
    __m128 rows[4];
    lanesAsRows(lanes.position, lane, rows);
    for (std::uint32_t i = 0; i < kGroup; ++i) _mm_storeu_ps(group[i].position, rows[i]);
    for (int k = 0; k < 2; ++k) {
        if (written & (shader::kOutputColour0 << k)) {
            lanesAsRows(lanes.colours[k], lane, rows);
            for (std::uint32_t i = 0; i < kGroup; ++i)
                _mm_storeu_ps(group[i].colour[k], clampColour(rows[i]));  // NaN becomes 0 later
        } else {
            const float fallback = k == 0 ? 1.0f : 0.0f;
            const __m128 colour = _mm_setr_ps(fallback, fallback, fallback, 1.0f);
            for (std::uint32_t i = 0; i < kGroup; ++i) _mm_storeu_ps(group[i].colour[k], colour);
        }
    }
    for (std::uint32_t i = 0; i < kGroup; ++i)
        group[i].fog = (written & shader::kOutputFog) ? lanes.fog.c[0][lane + i] : 1.0f;
    for (int t = 0; t < kTexCoordSets; ++t) {
        if (written & (shader::kOutputTexcoord0 << t)) {
            lanesAsRows(lanes.texcoords[t], lane, rows);
            for (std::uint32_t i = 0; i < kGroup; ++i) _mm_storeu_ps(group[i].tex[t], rows[i]);
        } else {
            const __m128 unset = _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f);
            for (std::uint32_t i = 0; i < kGroup; ++i) _mm_storeu_ps(group[i].tex[t], unset);
        }
    }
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
    // Whole groups straight into place; the lanes of a last, partial group past the live ones
    // hold what earlier batches left, which are read but never written out.
    for (std::uint32_t lane = 0; lane < live; lane += kGroup) {
        ShadedVertex* const target = out + first + lane;
        if (live - lane >= kGroup) {
            storeGroup(lanes, written, lane, target);
            continue;
        }
        ShadedVertex partial[kGroup];
        storeGroup(lanes, written, lane, partial);
        std::copy_n(partial, live - lane, target);
    }
}

}  // namespace platform::d3d9
