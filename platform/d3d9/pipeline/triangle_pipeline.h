#pragma once
// Draws processed triangles into the bound targets: clipping (or the pretransformed path),
// viewport transform, culling, rasterisation, the fixed-function texture stages, fog, alpha
// test, depth and blending. One object serves one draw call with fixed states.
#include "platform/d3d9/api/d3d9_structs.h"
#include "platform/d3d9/pipeline/pixel_output.h"
#include "platform/d3d9/pipeline/rasterizer.h"
#include "platform/d3d9/pipeline/rect_sampling.h"
#include "platform/d3d9/pipeline/sampler.h"
#include "platform/d3d9/pipeline/shaded_vertex.h"
#include "platform/d3d9/pipeline/texel_mapping.h"
#include "platform/d3d9/pipeline/texture_stages.h"
#include "platform/d3d9/pipeline/tiled_raster.h"
#include "platform/d3d9/shader/pixel_shader_interpreter.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace platform::d3d9 {

class IDirect3DSurface9;
class IDirect3DTexture9;

struct DrawTargets {
    IDirect3DSurface9* colour;
    IDirect3DSurface9* depth;  // may be null
    D3DVIEWPORT9 viewport;
};

// Checks every state the pipeline interprets (with a pixel shader, the output states and the
// samplers it declares); D3D_OK or the code a draw fails with.
HRESULT validatePipelineStates(const StateStore& states, const shader::DecodedShader* pixelShader);

class TrianglePipeline final : public QuadSink, public RectangleSink {
public:
    // `textures[i]` is the texture bound to stage i or null.
    // With `pixelShader` (which must outlive the pipeline) pixels are coloured by it instead
    // of the texture stages.
    // The triangles queue in `queues`, which must outlive the pipeline.
    TrianglePipeline(const StateStore& states, const DrawTargets& targets,
                     const IDirect3DTexture9* const textures[kStageCount], bool pretransformed,
                     const shader::DecodedShader* pixelShader,
                     std::span<const shader::Float4> pixelConstants, TileQueues& queues);

    // Queues a triangle; draw() rasterises and shades the queue on the tile workers.
    void drawTriangle(const ShadedVertex& a, const ShadedVertex& b, const ShadedVertex& c);
    // Per-vertex results of the indexed steps below, kept by the caller from draw to draw so that
    // their storage is reused.
    struct VertexScratch {
        TiledRaster::VertexRoom raster;  // the projected vertices; valid until queueIndexed
        std::vector<unsigned> outcodes;
    };
    // Indexed triangles, queued in three steps so that the vertices can be projected where
    // they are shaded: room for `count` vertices in the queue; the clip test and projection of
    // vertices[first..first + count), which threads may run at once for ranges that do not
    // overlap; then the triangles `corners` names (three numbers into `vertices` a triangle)
    // queued from the projected vertices. The result is what drawTriangle queues for each in
    // turn, but each vertex is tested against the clip planes and projected once, however many
    // triangles share it; only triangles that need cutting go through the clipper.
    void prepareVertices(std::size_t count, VertexScratch& scratch);
    void projectVertices(std::span<const ShadedVertex> vertices, std::size_t first,
                         std::size_t count, VertexScratch& scratch) const;
    void queueIndexed(std::span<const ShadedVertex> vertices,
                      std::span<const std::uint32_t> corners, const VertexScratch& scratch);
    void draw(TileWorkers& workers);
    // Room for this many queued triangles.
    void reserve(std::size_t triangles);
    // Called from several threads at once, for quads of different tiles: reads the pipeline's
    // state and writes only the quad's pixels.
    void shadeQuad(const Quad& quad) override;
    // The copy and add shortcuts draw the rectangles they map as rows of texels.
    void shadeRectangle(std::uint32_t tag, const PixelRect& pixels) override;
    void drawTile(const std::function<void(QuadSink&)>& rasterize) override;
    // Runs the pixel shader over up to four quads of one triangle, whose inputs
    // loadShaderInputs put in `lanes` (lanes past the quads may hold anything finite), and
    // writes their pixels.
    void shadeQuadsWithPixelShader(const Quad* quads, int count, shader::PixelLanes& lanes);
    // Loads the shader's declared inputs of quads[0..count) into lanes 0..4 * count, four
    // lanes a quad.
    void loadShaderInputs(const Quad* quads, int count, shader::PixelLanes& lanes) const;
    // Lanes in a batch of quads (four lanes a quad).
    static constexpr std::uint32_t kBatchLanes = shader::kLanes;
    // The texture coordinates the stages' samplers read, lane by lane.
    struct StageCoordinates {
        float u[kStageCount][kBatchLanes];
        float v[kStageCount][kBatchLanes];
    };
    // Loads the (u, v) of quads[0..count) for each stage with a sampler into lanes
    // 0..4 * count, four lanes a quad.
    void loadStageCoordinates(const Quad* quads, int count, StageCoordinates& lanes) const;
    // The texture stages over up to four quads of one triangle, whose coordinates
    // loadStageCoordinates put in `lanes`, and their pixels written.
    void shadeQuadsWithStages(const Quad* quads, int count, StageCoordinates& lanes);

private:
    // Shortcuts for the most frequent draws, each giving exactly what the general path gives:
    // a single-texel texture copy (stage 0 selects the texture, no blending, tests or fog), the
    // same added onto the target (blending ONE + ONE), and a sprite (stage 0 modulates texture
    // and diffuse, or current, which is diffuse there; any output states; later stages may
    // only pass the current colour on).
    enum class FastPath { none, copy, add, modulate };
    // Where a sprite's alpha comes from: the product of texture and diffuse alpha, or either
    // one selected (screen passes take the quad's alpha from its vertices).
    enum class SpriteAlpha { product, diffuse, texture };
    FastPath chooseFastPath(const StateStore& states);
    void copyQuad(const Quad& quad, bool add);

    RasterVertex toRaster(const ShadedVertex& v, bool project) const;
    // Fog, alpha test, depth test and write, blending of the covered pixels of quads[0..count)
    // of one triangle, whose shaded colours lie in the rows `colours` as QuadBatchWriter takes
    // them.
    void writeQuads(const Quad* quads, int count, const float* const (&colours)[4]);
    // Queues the triangle of the raster's vertices a, b and c for rasterisation; the copy and
    // add shortcuts, and a sprite's white copies, first try to pair it with the one before
    // into a mapped rectangle.
    void queueTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Queues a rectangle two triangles form as a texel copy if it maps to one, else (for two
    // opaque white triangles filtered bilinearly) as a filtered one if it maps; false when it
    // maps to neither and its triangles must be drawn.
    bool queueRectangle(const ScreenRectangle& rectangle);
    void shadeFilteredRectangle(const FilteredRectangle& rectangle, const PixelRect& pixels);

    DrawTargets targets_;
    TextureStages stages_;
    bool pretransformed_;
    OutputState output_;
    QuadWriter writeQuad_;            // the writer for output_
    QuadBatchWriter writeQuadBatch_;  // its writer of batches two quads at once, or null
    QuadTarget origin_;               // where pixel (0, 0) lies in the targets
    D3DCULL cull_;
    PixelRect clip_;
    int attributeCount_;
    std::optional<TextureSampler> samplers_[kStageCount];
    int texCoordSet_[kStageCount] = {};
    // The texture stages that run and have a sampler, with the attribute of u in their
    // coordinate set (v follows it).
    struct SampledStage {
        UINT stage;
        int coordinates;
    };
    SampledStage sampledStages_[kStageCount] = {};
    int sampledStageCount_ = 0;
    bool targetOpaque_;
    FastPath fastPath_ = FastPath::none;
    SpriteAlpha spriteAlpha_ = SpriteAlpha::product;
    std::optional<shader::PixelShaderInterpreter> pixelShader_;
    std::uint32_t shaderColourInputs_ = 0;    // bit i: the pixel shader declares v_i
    std::uint32_t shaderTexcoordInputs_ = 0;  // bit i: the pixel shader declares t_i
    std::optional<TiledRaster> raster_;
    bool whiteCopies_ = false;  // a sprite whose opaque white rectangles are texel copies
    std::optional<TexelLevel> copyLevel_;  // what the rectangles as rows of texels read
    std::optional<std::array<std::uint32_t, 3>> pendingTriangle_;  // vertex numbers
    std::vector<TexelMapping> rectangles_;                         // indexed by rectangle tag
    // A bilinear sprite's opaque white rectangles that no texel copy maps are filtered by rows;
    // their tags are kFilteredTag plus the index here.
    static constexpr std::uint32_t kFilteredTag = 1u << 31;
    bool filtersRectangles_ = false;
    std::vector<FilteredRectangle> filteredRectangles_;
};

}  // namespace platform::d3d9
