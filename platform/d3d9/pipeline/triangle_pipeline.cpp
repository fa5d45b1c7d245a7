/*
 * Validates the states a draw needs and, for one draw, turns those states, the bound targets and
 * the textures into a pipeline that projects vertices, queues triangles and shades what the tiled
 * raster hands back. The constructor fixes everything per draw: the clip from viewport and target
 * sizes, the samplers, the interpolated attributes, a fast path, and whether pairs of triangles
 * may become rectangles of texels. Vertices go into the raster's vertex room, either through
 * drawTriangle or through prepareVertices, projectVertices and queueIndexed in that order on one
 * scratch. draw() flushes any held-back triangle, then passes the pipeline itself as both quad and
 * rectangle sink, so shadeQuad and shadeRectangle run on the tile threads.
 */
#include "platform/d3d9/pipeline/triangle_pipeline.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/d3d9/pipeline/clipper.h"
#include "platform/d3d9/pipeline/texel_rows.h"
#include "platform/d3d9/pipeline/texture_stages.h"
#include "platform/d3d9/resources/format_info.h"
#include "platform/d3d9/resources/texture.h"

namespace platform::d3d9 {
namespace {

// Any other address mode fails validation with D3DERR_CONFLICTINGRENDERSTATE.
bool supportedAddress(DWORD mode) {
    return mode == D3DTADDRESS_WRAP || mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER;
}

// Applied to the mag and min filters, and to the mip filter unless it is D3DTEXF_NONE.
bool supportedFilter(DWORD filter) { return filter == D3DTEXF_POINT || filter == D3DTEXF_LINEAR; }

// Addressing is checked before filtering, so a sampler wrong in both reports the conflicting-state
// error.
HRESULT validateSampler(const StateStore& states, UINT i) {
    const auto& s = states.sampler[i];
    if (!supportedAddress(s[D3DSAMP_ADDRESSU]) || !supportedAddress(s[D3DSAMP_ADDRESSV]))
        return D3DERR_CONFLICTINGRENDERSTATE;
    if (!supportedFilter(s[D3DSAMP_MAGFILTER]) || !supportedFilter(s[D3DSAMP_MINFILTER]) ||
        (s[D3DSAMP_MIPFILTER] != D3DTEXF_NONE && !supportedFilter(s[D3DSAMP_MIPFILTER])))
        return D3DERR_UNSUPPORTEDTEXTUREFILTER;
    return D3D_OK;
}

HRESULT validateSamplers(const StateStore& states) {
    // Stages that read no texture are skipped whatever their sampler states hold.
    for (UINT i = 0; i < kStageCount; ++i) {
        if (!stageReadsTexture(states, i)) continue;
        if (const HRESULT hr = validateSampler(states, i); FAILED(hr)) return hr;
        // Bits in the upper half, where Direct3D 9 puts the coordinate-generation flags, are
        // rejected, as is a set number at or past kTexCoordSets.
        if ((states.stage[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u) != 0 ||
            states.stage[i][D3DTSS_TEXCOORDINDEX] >= static_cast<DWORD>(kTexCoordSets))
            return D3DERR_CONFLICTINGRENDERSTATE;
    }
    return D3D_OK;
}

// Pixels written as shaded: no fog, alpha test or depth test, every channel written.
bool writesUnaltered(const OutputState& output) {
    // A writeMask of 0xF enables all four channels.
    return !output.fog && !output.alphaTest && !output.depthTest && output.writeMask == 0xF;
}

// Blending that adds the source, scaled by one or by its alpha, to the destination.
bool addsSource(const OutputState& output) {
    // Both the colour and the alpha blend must match; either source factor may be one or source
    // alpha, the destination factor must be one.
    const auto unit = [](DWORD factor) {
        return factor == D3DBLEND_ONE || factor == D3DBLEND_SRCALPHA;
    };
    return unit(output.srcBlend) && output.destBlend == D3DBLEND_ONE &&
           output.blendOp == D3DBLENDOP_ADD && unit(output.srcBlendAlpha) &&
           output.destBlendAlpha == D3DBLEND_ONE && output.blendOpAlpha == D3DBLENDOP_ADD;
}

// True when every corner's diffuse colour is opaque white.
bool opaqueWhite(const std::array<RasterVertex, 3>& triangle) {
    return std::all_of(triangle.begin(), triangle.end(), [](const RasterVertex& v) {
        // Exact comparisons: a diffuse interpolated to 0.9999 is not white here.
        return v.attr[0] == 1.0f && v.attr[1] == 1.0f && v.attr[2] == 1.0f && v.attr[3] == 1.0f;
    });
}

// The stages that sample no texture: those reading none and those without one bound.
std::uint32_t untexturedStages(const StateStore& states,
                               const IDirect3DTexture9* const textures[kStageCount]) {
    std::uint32_t white = 0;
    // Bit i is set for stage i, so the result fits kStageCount bits.
    for (UINT i = 0; i < kStageCount; ++i)
        if (!stageReadsTexture(states, i) || !textures[i]) white |= 1u << i;
    return white;
}

}  // namespace

// Output states are checked first in both cases. With a pixel shader only the samplers it declares
// are checked, an index at or past kStageCount is skipped, and the texture-stage checks are not
// made.
HRESULT validatePipelineStates(const StateStore& states, const shader::DecodedShader* pixelShader) {
    if (const HRESULT hr = validateOutputStates(states); FAILED(hr)) return hr;
    if (pixelShader) {
        for (const shader::SamplerDeclaration& declared : pixelShader->samplers) {
            if (declared.index >= kStageCount) continue;
            if (const HRESULT hr = validateSampler(states, declared.index); FAILED(hr)) return hr;
        }
        return D3D_OK;
    }
    if (const HRESULT hr = validateTextureStages(states); FAILED(hr)) return hr;
    return validateSamplers(states);
}

TrianglePipeline::TrianglePipeline(const StateStore& states, const DrawTargets& targets,
                                   const IDirect3DTexture9* const textures[kStageCount],
                                   bool pretransformed, const shader::DecodedShader* pixelShader,
                                   std::span<const shader::Float4> pixelConstants,
                                   TileQueues& queues)
    : targets_(targets),
      stages_(states, pixelShader ? 0 : untexturedStages(states, textures)),
      pretransformed_(pretransformed),
      output_(states),
      writeQuad_(quadWriterFor(output_)),
      writeQuadBatch_(quadBatchWriterFor(output_)),
      cull_(static_cast<D3DCULL>(states.render[D3DRS_CULLMODE])),
      targetOpaque_(targets.colour->desc().Format == D3DFMT_X8R8G8B8) {
    // The clip starts as the viewport and is then cut to the colour target; only right and bottom
    // are cut, e.g. X 0, Width 800 on a 640-wide target gives right 640.
    const D3DVIEWPORT9& vp = targets.viewport;
    clip_ = {static_cast<int>(vp.X), static_cast<int>(vp.Y), static_cast<int>(vp.X + vp.Width),
             static_cast<int>(vp.Y + vp.Height)};
    clip_.right = std::min(clip_.right, static_cast<int>(targets.colour->width()));
    clip_.bottom = std::min(clip_.bottom, static_cast<int>(targets.colour->height()));
    origin_ = {targets.colour->texels(), targets.colour->width(), targetOpaque_, nullptr, 0, 0};
    // Without a depth target, depth test and write are switched off, so nothing later touches
    // origin_.depth.
    if (!targets.depth) {
        output_.depthTest = output_.depthWrite = false;
    } else {
        origin_.depth = targets.depth->texels();
        origin_.depthPitch = targets.depth->width();
        // Only a depth test limits the clip to the depth buffer too, so a depth buffer smaller
        // than the colour target shrinks the drawn area.
        if (output_.depthTest) {
            origin_.depthBits = depthBits(targets.depth->desc().Format);
            clip_.right = std::min(clip_.right, static_cast<int>(targets.depth->width()));
            clip_.bottom = std::min(clip_.bottom, static_cast<int>(targets.depth->height()));
        }
    }

    // The number of coordinate sets the interpolated attributes must reach: the highest set used
    // plus one.
    int texSets = 0;
    if (pixelShader) {
        pixelShader_.emplace(*pixelShader);
        pixelShader_->setConstants(pixelConstants);
        for (const shader::SamplerDeclaration& declared : pixelShader->samplers)
            if (declared.index < kStageCount && textures[declared.index])
                samplers_[declared.index].emplace(*textures[declared.index],
                                                  states.sampler[declared.index]);
        // Each declared input sets its bit in the texcoord or colour mask; a texture input of
        // index 2 makes texSets at least 3.
        for (const shader::InputDeclaration& input : pixelShader->inputs) {
            if (input.type == shader::RegisterType::Texture)
                texSets = std::max(texSets, input.index + 1);
            (input.type == shader::RegisterType::Texture ? shaderTexcoordInputs_
                                                         : shaderColourInputs_) |= 1u
                                                                                   << input.index;
        }
    } else {
        for (UINT i = 0; i < kStageCount; ++i) {
            // Only the low 16 bits name the coordinate set; validation has rejected any set the
            // high bits would add.
            texCoordSet_[i] = static_cast<int>(states.stage[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF);
            if (!stageReadsTexture(states, i) || !textures[i]) continue;
            samplers_[i].emplace(*textures[i], states.sampler[i]);
            texSets = std::max(texSets, texCoordSet_[i] + 1);
        }
        // Lists, in order, the stages below stages_.count() that have a sampler, each with the
        // first attribute of its coordinate set.
        for (UINT i = 0; i < stages_.count(); ++i)
            if (samplers_[i])
                sampledStages_[sampledStageCount_++] = {i, kTexAttribute + 4 * texCoordSet_[i]};
        // Fast paths are chosen only without a pixel shader; with one, fastPath_ keeps its initial
        // value.
        fastPath_ = chooseFastPath(states);
    }
    // Also bounds the floats toRaster copies into each vertex.
    attributeCount_ = attributeCount(texSets);
    // The copy and add shortcuts read nothing but stage 0's (u, v), and draw the rectangles
    // they can as rows of texels, in bands of whole rows. A pixel shader reads only the
    // inputs it declares, and the colours come first.
    const bool copies = fastPath_ == FastPath::copy || fastPath_ == FastPath::add;
    // A sprite of one level and filter written as shaded copies its texels wherever its diffuse
    // colour is opaque white: the texel times a diffuse that interpolation gives back within
    // a few units in the last place of one rounds to the texel's own bytes, and a diffuse
    // alpha to 0xFF. Blended onto the target by an alpha of that diffuse and one, it adds
    // them, each channel saturating, and its alpha saturates. Its rectangles go as rows of
    // texels like the copies'.
    whiteCopies_ =
        fastPath_ == FastPath::modulate && writesUnaltered(output_) &&
        samplers_[0]->readsOneLevelAlike() &&
        (!output_.blend || (spriteAlpha_ == SpriteAlpha::diffuse && addsSource(output_)));
    const auto isColour = [](const shader::InputDeclaration& input) {
        return input.type == shader::RegisterType::Input;
    };
    AttributeMask attributes = 0;
    // The copy paths interpolate just two attributes: with coordinate set 1, that is kTexAttribute
    // + 4 to kTexAttribute + 6.
    if (copies) {
        attributes = attributeRange(kTexAttribute + 4 * texCoordSet_[0],
                                    kTexAttribute + 4 * texCoordSet_[0] + 2);
    } else if (pixelShader) {
        // A shader reading any colour input needs the attributes from 0; otherwise they start at
        // fog when fog is on, else at the first coordinate set.
        const bool colours =
            std::any_of(pixelShader->inputs.begin(), pixelShader->inputs.end(), isColour);
        attributes = attributeRange(colours ? 0 : (output_.fog ? kFogAttribute : kTexAttribute),
                                    attributeCount_);
    } else {
        // The stages read the diffuse colour, the specular one if an argument says so, and
        // (u, v) of their coordinate sets; writing the pixels reads fog.
        attributes = attributeRange(0, 4);
        if (stages_.readsSpecular()) attributes |= attributeRange(4, 8);
        if (output_.fog) attributes |= attributeRange(kFogAttribute, kFogAttribute + 1);
        for (UINT i = 0; i < kStageCount; ++i)
            if (samplers_[i])
                attributes |= attributeRange(kTexAttribute + 4 * texCoordSet_[i],
                                             kTexAttribute + 4 * texCoordSet_[i] + 2);
    }
    // copyLevel_ is set only for the copy, add and white-copy cases; its presence turns on
    // triangle pairing in queueTriangle and band-shaped tiles in the raster.
    if (copies || whiteCopies_) copyLevel_.emplace(texelLevel(*textures[0], states.sampler[0]));
    // Rectangles that need filtering are taken only for white copies whose level filters linearly
    // in u.
    filtersRectangles_ = whiteCopies_ && copyLevel_->u.linear;
    raster_.emplace(queues, attributes, cull_, clip_,
                    copyLevel_ ? TileShape::band : TileShape::square);
}

// Needs a sampler on stage 0 and a stage set that evaluates only its first stage, else no
// shortcut.
TrianglePipeline::FastPath TrianglePipeline::chooseFastPath(const StateStore& states) {
    if (!samplers_[0] || !stages_.evaluatesFirstOnly()) return FastPath::none;
    const auto& stage = states.stage[0];
    const bool select =
        stage[D3DTSS_COLOROP] == D3DTOP_SELECTARG1 && stage[D3DTSS_ALPHAOP] == D3DTOP_SELECTARG1 &&
        stage[D3DTSS_COLORARG1] == D3DTA_TEXTURE && stage[D3DTSS_ALPHAARG1] == D3DTA_TEXTURE;
    // The modulate case requires texture times diffuse (or current) for colour, in either order,
    // and records where the sprite's alpha comes from; it does not check the output states, which
    // the white-copy test does later.
    if (stage[D3DTSS_COLOROP] == D3DTOP_MODULATE) {
        // At stage 0 the current colour is the diffuse one.
        const auto diffuse = [](DWORD arg) { return arg == D3DTA_DIFFUSE || arg == D3DTA_CURRENT; };
        const auto pairs = [&diffuse](DWORD a, DWORD b) {
            return (a == D3DTA_TEXTURE && diffuse(b)) || (diffuse(a) && b == D3DTA_TEXTURE);
        };
        if (!pairs(stage[D3DTSS_COLORARG1], stage[D3DTSS_COLORARG2])) return FastPath::none;
        // The argument a selection of alpha reads.
        const DWORD alphaOp = stage[D3DTSS_ALPHAOP];
        // ~0 stands for no selected argument and matches none of the tests below.
        const DWORD selected = alphaOp == D3DTOP_SELECTARG1   ? stage[D3DTSS_ALPHAARG1]
                               : alphaOp == D3DTOP_SELECTARG2 ? stage[D3DTSS_ALPHAARG2]
                                                              : ~DWORD{0};
        // Modulated alpha gives product, a selected diffuse gives diffuse, selected texture gives
        // texture; any other alpha setup disables the path.
        if (alphaOp == D3DTOP_MODULATE && pairs(stage[D3DTSS_ALPHAARG1], stage[D3DTSS_ALPHAARG2]))
            spriteAlpha_ = SpriteAlpha::product;
        else if (diffuse(selected))
            spriteAlpha_ = SpriteAlpha::diffuse;
        else if (selected == D3DTA_TEXTURE)
            spriteAlpha_ = SpriteAlpha::texture;
        else
            return FastPath::none;
        return FastPath::modulate;
    }
    // A plain copy needs the texture selected for colour and alpha, exactly one active stage,
    // single-texel reads and unaltered writes.
    if (!select || activeStageCount(states) != 1 || !samplers_[0]->readsSingleTexels() ||
        !writesUnaltered(output_))
        return FastPath::none;
    if (!output_.blend) return FastPath::copy;
    // Stricter than addsSource: a source-alpha factor is not accepted here.
    const bool addsOne =
        output_.srcBlend == D3DBLEND_ONE && output_.destBlend == D3DBLEND_ONE &&
        output_.blendOp == D3DBLENDOP_ADD && output_.srcBlendAlpha == D3DBLEND_ONE &&
        output_.destBlendAlpha == D3DBLEND_ONE && output_.blendOpAlpha == D3DBLENDOP_ADD;
    return addsOne ? FastPath::add : FastPath::none;
}

// Projection divides by w and maps to the viewport with y flipped: X 0, Width 640, x 0.5, w 1
// gives 320 × 1.5 = 480; Y 0, Height 480, y 0.5 gives 240 × 0.5 = 120.
RasterVertex TrianglePipeline::toRaster(const ShadedVertex& v, bool project) const {
    RasterVertex r;
    if (project) {
        const D3DVIEWPORT9& vp = targets_.viewport;
        const float rhw = 1.0f / v.position[3];
        r.x = static_cast<float>(vp.X) +
              (1.0f + v.position[0] * rhw) * static_cast<float>(vp.Width) * 0.5f;
        r.y = static_cast<float>(vp.Y) +
              (1.0f - v.position[1] * rhw) * static_cast<float>(vp.Height) * 0.5f;
        // z maps [0, 1] onto [MinZ, MaxZ]; rhw keeps 1/w for perspective-correct interpolation.
        r.z = vp.MinZ + v.position[2] * rhw * (vp.MaxZ - vp.MinZ);
        r.rhw = rhw;
    } else {
        // Pretransformed positions are already screen x, y, z and rhw and are taken as they are.
        r.x = v.position[0];
        r.y = v.position[1];
        r.z = v.position[2];
        r.rhw = v.position[3];
    }
    // The attributes lie in the vertex in their order: the colours, fog, the coordinate sets.
    static_assert(offsetof(ShadedVertex, fog) ==
                      offsetof(ShadedVertex, colour) + kFogAttribute * sizeof(float) &&
                  offsetof(ShadedVertex, tex) ==
                      offsetof(ShadedVertex, colour) + kTexAttribute * sizeof(float));
    // Copies attributeCount_ floats starting at the colours, reaching fog and texture coordinates
    // through the layout asserted above.
    std::memcpy(r.attr, &v.colour[0][0], static_cast<std::size_t>(attributeCount_) * sizeof(float));
    return r;
}

// With copyLevel_, one triangle is held back so that it and the next can be tested together as a
// screen rectangle; if they form one that queueRectangle takes, both are replaced by it.
void TrianglePipeline::queueTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (!copyLevel_) {
        raster_->add(a, b, c);
        return;
    }
    const std::array<std::uint32_t, 3> triangle{a, b, c};
    if (pendingTriangle_) {
        const auto corners = [this](const std::array<std::uint32_t, 3>& numbers) {
            return std::array<RasterVertex, 3>{raster_->vertex(numbers[0]),
                                               raster_->vertex(numbers[1]),
                                               raster_->vertex(numbers[2])};
        };
        const std::array<RasterVertex, 3> first = corners(*pendingTriangle_),
                                          second = corners(triangle);
        // White copies need both triangles' diffuse opaque white; plain copies skip the test.
        const bool copiesTexels = !whiteCopies_ || (opaqueWhite(first) && opaqueWhite(second));
        ScreenRectangle rectangle;
        if (copiesTexels &&
            findScreenRectangle(first, second, kTexAttribute + 4 * texCoordSet_[0], cull_, clip_,
                                rectangle) &&
            queueRectangle(rectangle)) {
            pendingTriangle_.reset();
            return;
        }
        // When no rectangle is formed the held triangle goes to the raster before the new one,
        // keeping submission order; the new one waits to pair with the next.
        const std::array<std::uint32_t, 3>& pending = *pendingTriangle_;
        raster_->add(pending[0], pending[1], pending[2]);
    }
    pendingTriangle_ = triangle;
}

// Tries an exact texel mapping first; the tag is the index into rectangles_, or into
// filteredRectangles_ with kFilteredTag set.
bool TrianglePipeline::queueRectangle(const ScreenRectangle& rectangle) {
    TexelMapping mapping;
    if (mapRectangle(rectangle, copyLevel_->u, copyLevel_->v, mapping)) {
        // A mapping with no columns covers no pixel: the triangles are consumed and nothing is
        // drawn.
        if (mapping.columns.empty()) return true;
        raster_->addRectangle(mapping.pixels, static_cast<std::uint32_t>(rectangles_.size()));
        rectangles_.push_back(std::move(mapping));
        return true;
    }
    FilteredRectangle filtered;
    // False sends the caller back to queueing the held triangle.
    if (!filtersRectangles_ || !mapFilteredRectangle(rectangle, *copyLevel_, filtered))
        return false;
    raster_->addRectangle(filtered.pixels,
                          kFilteredTag | static_cast<std::uint32_t>(filteredRectangles_.size()));
    filteredRectangles_.push_back(std::move(filtered));
    return true;
}

void TrianglePipeline::reserve(std::size_t triangles) { raster_->reserve(triangles); }

// Pretransformed triangles skip clipping; others are clipped to a polygon and dropped with fewer
// than three corners.
void TrianglePipeline::drawTriangle(const ShadedVertex& a, const ShadedVertex& b,
                                    const ShadedVertex& c) {
    if (pretransformed_) {
        TiledRaster::VertexRoom room = raster_->addVertices(3);
        room.set(0, toRaster(a, false));
        room.set(1, toRaster(b, false));
        room.set(2, toRaster(c, false));
        queueTriangle(room.first, room.first + 1, room.first + 2);
        return;
    }
    ShadedVertex polygon[kMaxClippedVertices];
    const int count = clipTriangle(a, b, c, polygon);
    if (count < 3) return;
    TiledRaster::VertexRoom room = raster_->addVertices(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        room.set(static_cast<std::size_t>(i), toRaster(polygon[i], true));
    const std::uint32_t first = room.first;
    // Fans the polygon around its first vertex: five corners give (0,1,2), (0,2,3), (0,3,4).
    for (std::uint32_t i = 1; i + 1 < static_cast<std::uint32_t>(count); ++i)
        queueTriangle(first, first + i, first + i + 1);
}

// Must precede projectVertices and queueIndexed on the same scratch; the outcode buffer only grows
// and is unused for pretransformed vertices.
void TrianglePipeline::prepareVertices(std::size_t count, VertexScratch& scratch) {
    scratch.raster = raster_->addVertices(count);
    if (!pretransformed_ && scratch.outcodes.size() < count) scratch.outcodes.resize(count);
}

// Fills [first, first + count) of the room, so ranges may be projected separately. Only vertices
// with outcode 0 are projected; the others stay unwritten and are named only by triangles the
// clipper rebuilds.
void TrianglePipeline::projectVertices(std::span<const ShadedVertex> vertices, std::size_t first,
                                       std::size_t count, VertexScratch& scratch) const {
    TiledRaster::VertexRoom& raster = scratch.raster;
    if (pretransformed_) {
        for (std::size_t i = first; i < first + count; ++i)
            raster.set(i, toRaster(vertices[i], false));
        return;
    }
    unsigned* outcodes = scratch.outcodes.data();
    for (std::size_t i = first; i < first + count; ++i) {
        outcodes[i] = clipOutcode(vertices[i]);
        if (outcodes[i] == 0) raster.set(i, toRaster(vertices[i], true));
    }
}

void TrianglePipeline::queueIndexed(std::span<const ShadedVertex> vertices,
                                    std::span<const std::uint32_t> corners,
                                    const VertexScratch& scratch) {
    // Corners are relative to the room; base keeps naming the same vertices after drawTriangle
    // adds more, as growing the room copies those queued.
    const std::uint32_t base = scratch.raster.first;
    if (pretransformed_) {
        for (std::size_t k = 0; k + 2 < corners.size(); k += 3)
            queueTriangle(base + corners[k], base + corners[k + 1], base + corners[k + 2]);
        return;
    }
    const unsigned* outcodes = scratch.outcodes.data();
    // Trailing corners short of a whole triangle are ignored.
    for (std::size_t k = 0; k + 2 < corners.size(); k += 3) {
        const std::uint32_t a = corners[k], b = corners[k + 1], c = corners[k + 2];
        const unsigned any = outcodes[a] | outcodes[b] | outcodes[c];
        // Triangles inside every plane use the projected vertices; those crossing a plane are
        // clipped afresh; those with a non-finite vertex, or all outside one plane, are dropped.
        if (any == 0)
            queueTriangle(base + a, base + b, base + c);
        else if (!(any & kNonFiniteVertex) && !(outcodes[a] & outcodes[b] & outcodes[c]))
            drawTriangle(vertices[a], vertices[b], vertices[c]);
        // The rest the clipper would drop whole.
    }
}

// The held triangle must be added first, or the last triangle of a draw would be lost.
void TrianglePipeline::draw(TileWorkers& workers) {
    if (pendingTriangle_) {
        const std::array<std::uint32_t, 3>& pending = *pendingTriangle_;
        raster_->add(pending[0], pending[1], pending[2]);
        pendingTriangle_.reset();
    }
    raster_->draw(*this, *this, workers);
}

// Quads produced from the filtered texels are written through writeQuads like shaded ones.
void TrianglePipeline::shadeFilteredRectangle(const FilteredRectangle& rectangle,
                                              const PixelRect& pixels) {
    // The stage's products with a diffuse of exactly 1 are the texels themselves.
    sampleFilteredRectangle(rectangle, *copyLevel_, pixels, spriteAlpha_ == SpriteAlpha::diffuse,
                            [this](const Quad* quads, int count, const float* const(&colours)[4]) {
                                writeQuads(quads, count, colours);
                            });
}

// Tags carrying kFilteredTag go to the filtered path; the rest copy or add rows of texels, adding
// when blending is on.
void TrianglePipeline::shadeRectangle(std::uint32_t tag, const PixelRect& pixels) {
    if (tag & kFilteredTag) {
        shadeFilteredRectangle(filteredRectangles_[tag & ~kFilteredTag], pixels);
        return;
    }
    const TexelMapping& mapping = rectangles_[tag];
    const TexelLevel& level = *copyLevel_;
    const TexelWrite write = output_.blend ? TexelWrite::add : TexelWrite::copy;
    // A white-copied sprite's diffuse alpha is 1, so like an X8R8G8B8 target it writes alpha 0xFF.
    const bool opaque =
        targetOpaque_ || (fastPath_ == FastPath::modulate && spriteAlpha_ == SpriteAlpha::diffuse);
    const std::uint32_t targetAlpha = opaque ? 0xFF000000u : 0u;
    const std::size_t width = targets_.colour->width();
    std::uint32_t* target = targets_.colour->texels();
    for (int y = pixels.top; y < pixels.bottom; ++y) {
        // Each target row maps to one texel row; a negative row passes a null row and leaves its
        // handling to writeTexelRow.
        const int row = mapping.rows[static_cast<std::size_t>(y - mapping.pixels.top)];
        const std::uint32_t* texelRow =
            row < 0 ? nullptr
                    : level.texels +
                          static_cast<std::size_t>(row) * static_cast<std::size_t>(level.u.size);
        writeTexelRow(target + static_cast<std::size_t>(y) * width, texelRow, mapping, pixels.left,
                      pixels.right, level, write, targetAlpha);
    }
}

// Pixel p of the quad sits at x + (p & 1), y + (p >> 1): p 3 is the lower right; pixels outside
// the mask are left as they are.
void TrianglePipeline::copyQuad(const Quad& quad, bool add) {
    const int base = kTexAttribute + 4 * texCoordSet_[0];
    const std::size_t width = targets_.colour->width();
    std::uint32_t* texels = targets_.colour->texels();
    for (int p = 0; p < 4; ++p) {
        if (!(quad.mask & (1u << p))) continue;
        const std::uint32_t source =
            samplers_[0]->texelBits(quad.attr[base][p], quad.attr[base + 1][p]);
        std::uint32_t& target = texels[static_cast<std::size_t>(quad.y + (p >> 1)) * width +
                                       static_cast<std::size_t>(quad.x + (p & 1))];
        std::uint32_t result = source;
        if (add) {
            // Channel sums saturate at 255, as the blend's clamp to 1 does.
            result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Per-channel sums clamp: 0xC0 + 0x80 = 0x140 becomes 0xFF.
                const std::uint32_t sum = ((source >> shift) & 0xFF) + ((target >> shift) & 0xFF);
                result |= std::min<std::uint32_t>(sum, 0xFF) << shift;
            }
        }
        // An X8R8G8B8 target always gets alpha 0xFF, whatever the texel held.
        target = targetOpaque_ ? result | 0xFF000000u : result;
    }
}

// Copy and add read one texel per pixel; every other path evaluates the stages on this single
// quad.
void TrianglePipeline::shadeQuad(const Quad& quad) {
    if (fastPath_ == FastPath::copy || fastPath_ == FastPath::add) {
        copyQuad(quad, fastPath_ == FastPath::add);
        return;
    }
    StageCoordinates lanes;
    loadStageCoordinates(&quad, 1, lanes);
    shadeQuadsWithStages(&quad, 1, lanes);
}

}  // namespace platform::d3d9
