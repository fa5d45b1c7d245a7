#pragma once
// Vertex processing by a vertex shader: the declared inputs are read from the vertices'
// FVF elements, the interpreter runs over batches of vertices, and its outputs become the
// shaded vertices the rasteriser takes (colours clamped to 0..1, as the rasteriser receives
// them; outputs the shader leaves unwritten read as the fixed-function defaults).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/d3d9/pipeline/shaded_vertex.h"
#include "platform/d3d9/pipeline/tile_workers.h"
#include "platform/d3d9/resources/vertex_format.h"
#include "platform/d3d9/shader/vertex_shader_interpreter.h"

namespace platform::d3d9 {

class ShaderVertexProcessor {
public:
    ShaderVertexProcessor(const shader::DecodedShader& shader,
                          std::span<const shader::Float4> constants, const FvfLayout& layout);

    // Shades vertices[0..count) into out[0..count); any count. Batches of lanes are shared
    // out among `workers`; every vertex is shaded alone in its lane, so the results do not
    // depend on which thread shades it. Each batch, once shaded, is handed to
    // then(first, count) on the thread that shaded it.
    using ShadedBatch = std::function<void(std::size_t first, std::size_t count)>;
    void process(const std::uint8_t* const vertices[], std::size_t count, ShadedVertex out[],
                 TileWorkers& workers, const ShadedBatch& then);

private:
    // Shades the batch of vertices[first..first + live) in `lanes`.
    void shadeBatch(const std::uint8_t* const vertices[], std::size_t first, std::uint32_t live,
                    shader::VertexLanes& lanes, ShadedVertex out[]) const;

    // The declared input registers and where their values lie in the vertices.
    struct LocatedInput {
        std::uint32_t index;
        ShaderInputSource source;
    };

    const shader::DecodedShader& shader_;
    shader::VertexShaderInterpreter interpreter_;
    std::vector<LocatedInput> inputs_;
};

}  // namespace platform::d3d9
