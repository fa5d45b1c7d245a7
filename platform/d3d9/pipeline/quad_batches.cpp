// Shading of rasterised quads in batches of up to four quads of one triangle: the
// fixed-function texture stages (sampling each stage's lanes of the batch in one call) and the
// pixel shader.
#include <xmmintrin.h>

#include <algorithm>
#include <bit>

#include "platform/d3d9/pipeline/triangle_pipeline.h"

namespace platform::d3d9 {

namespace {

// Copies row `attribute` (four floats) of each of quads[0..count) into `lanes`, one quad after
// the other.
void copyRows(const Quad* quads, int count, int attribute, float* lanes) {
    for (int q = 0; q < count; ++q) std::copy_n(quads[q].attr[attribute], 4, lanes + 4 * q);
}

}  // namespace

void TrianglePipeline::loadStageCoordinates(const Quad* quads, int count,
                                            StageCoordinates& lanes) const {
    for (int i = 0; i < sampledStageCount_; ++i) {
        const SampledStage sampled = sampledStages_[i];
        copyRows(quads, count, sampled.coordinates, lanes.u[sampled.stage]);
        copyRows(quads, count, sampled.coordinates + 1, lanes.v[sampled.stage]);
    }
}

void TrianglePipeline::shadeQuadsWithStages(const Quad* quads, int count, StageCoordinates& lanes) {
    // The texels of every stage's lanes, sampled for all the quads in one call.
    float texels[kStageCount][4][kBatchLanes];
    for (int i = 0; i < sampledStageCount_; ++i) {
        const UINT s = sampledStages_[i].stage;
        samplers_[s]->sampleQuads(
            lanes.u[s], lanes.v[s], static_cast<std::size_t>(count),
            LaneRows{{texels[s][0], texels[s][1], texels[s][2], texels[s][3]}});
    }
    // The shaded colours, a row of lanes per channel as the texels lie.
    alignas(16) float colours[4][kBatchLanes];
    if (fastPath_ == FastPath::modulate) {
        // Stage 0 alone, straight from the texels and the diffuse rows: the products and
        // selections the stage would make, a row of four lanes at a time.
        for (int q = 0; q < count; ++q) {
            const Quad& quad = quads[q];
            const auto texel = [&](int k) { return _mm_loadu_ps(texels[0][k] + 4 * q); };
            for (int k = 0; k < 3; ++k)
                _mm_store_ps(colours[k] + 4 * q, _mm_mul_ps(texel(k), _mm_load_ps(quad.attr[k])));
            _mm_store_ps(colours[3] + 4 * q, spriteAlpha_ == SpriteAlpha::product
                                                 ? _mm_mul_ps(texel(3), _mm_load_ps(quad.attr[3]))
                                             : spriteAlpha_ == SpriteAlpha::diffuse
                                                 ? _mm_load_ps(quad.attr[3])
                                                 : texel(3));
        }
    } else {
        for (int q = 0; q < count; ++q) {
            const Quad& quad = quads[q];
            QuadStageInputs in;
            for (UINT s = 0; s < stages_.count(); ++s) {
                for (int k = 0; k < 4; ++k) {
                    if (samplers_[s])
                        std::copy_n(texels[s][k] + 4 * q, 4, in.texture[s].c[k]);
                    else
                        std::fill_n(in.texture[s].c[k], 4, 1.0f);
                }
            }
            for (int k = 0; k < 4; ++k) {
                std::copy_n(quad.attr[k], 4, in.diffuse.c[k]);
                std::copy_n(quad.attr[4 + k], 4, in.specular.c[k]);
            }
            LaneColours colour;
            stages_.runQuad(in, colour);
            for (int k = 0; k < 4; ++k) std::copy_n(colour.c[k], 4, colours[k] + 4 * q);
        }
    }
    writeQuads(quads, count, {colours[0], colours[1], colours[2], colours[3]});
}

void TrianglePipeline::writeQuads(const Quad* quads, int count, const float* const (&colours)[4]) {
    if (writeQuadBatch_) {
        writeQuadBatch_(output_, origin_, quads, count, colours);
        return;
    }
    for (int q = 0; q < count; ++q) {
        const QuadFragment fragment{
            {colours[0] + 4 * q, colours[1] + 4 * q, colours[2] + 4 * q, colours[3] + 4 * q},
            quads[q].z,
            quads[q].attr[kFogAttribute],
            quads[q].mask};
        const QuadTarget target = quadTargetAt(origin_, quads[q].x, quads[q].y);
        if (output_.storesOnly)
            storeQuadColours(target, fragment.mask, fragment.colour);
        else
            writeQuad_(output_, target, fragment);
    }
}

namespace {

// texld over the draw's samplers: lanes come in whole quads, four lanes each, and each quad
// picks its level of detail from its own four coordinates. A partial last quad is sampled
// whole; the lanes past laneCount are the executor's to clear.
class QuadSamplers final : public shader::ShaderSampler {
public:
    explicit QuadSamplers(const std::optional<TextureSampler> (&samplers)[kStageCount])
        : samplers_(samplers) {}

    void sample(std::uint32_t sampler, const shader::LaneVector& coordinates,
                std::uint32_t laneCount, shader::LaneVector& texels) override {
        const LaneRows rows{{texels.c[0], texels.c[1], texels.c[2], texels.c[3]}};
        if (sampler < kStageCount && samplers_[sampler]) {
            samplers_[sampler]->sampleQuads(coordinates.c[0], coordinates.c[1], (laneCount + 3) / 4,
                                            rows);
            return;
        }
        for (int c = 0; c < 4; ++c) std::fill_n(rows.channel[c], laneCount, c == 3 ? 1.0f : 0.0f);
    }

private:
    const std::optional<TextureSampler> (&samplers_)[kStageCount];
};

// Shades the quads of a walk's runs in batches of up to a batch of lanes, each batch straight
// from the run, whose quads lie side by side until shadeQuads returns: `load` puts the batch's
// inputs into its lanes, `shade` shades the batch. The quads of one triangle never share a
// pixel, so shading them together changes nothing in the order each pixel sees. Copying a
// run's last quads to wait for the next run's would cost more than the fuller batch saves.
template <typename Lanes, void (TrianglePipeline::*load)(const Quad*, int, Lanes&) const,
          void (TrianglePipeline::*shade)(const Quad*, int, Lanes&)>
class QuadBatch final : public QuadSink {
public:
    QuadBatch(TrianglePipeline& pipeline, Lanes& lanes) : pipeline_(pipeline), lanes_(lanes) {}
    void shadeQuad(const Quad& quad) override { shadeQuads(&quad, 1); }
    void shadeQuads(const Quad* quads, int count) override {
        for (int first = 0; first < count; first += kQuads) {
            const int size = std::min(kQuads, count - first);
            (pipeline_.*load)(quads + first, size, lanes_);
            (pipeline_.*shade)(quads + first, size, lanes_);
        }
    }

private:
    static constexpr int kQuads = static_cast<int>(TrianglePipeline::kBatchLanes / 4);
    TrianglePipeline& pipeline_;
    Lanes& lanes_;
};

using PixelShaderBatch = QuadBatch<shader::PixelLanes, &TrianglePipeline::loadShaderInputs,
                                   &TrianglePipeline::shadeQuadsWithPixelShader>;
using StageBatch =
    QuadBatch<TrianglePipeline::StageCoordinates, &TrianglePipeline::loadStageCoordinates,
              &TrianglePipeline::shadeQuadsWithStages>;

}  // namespace

void TrianglePipeline::drawTile(const std::function<void(QuadSink&)>& rasterize) {
    if (pixelShader_) {
        // Each thread keeps its lanes from tile to tile and draw to draw, zeroed once; lanes a
        // batch leaves unused hold what earlier batches loaded, whose results nobody reads.
        thread_local shader::PixelLanes lanes{};
        PixelShaderBatch batch(*this, lanes);
        rasterize(batch);
        return;
    }
    if (fastPath_ == FastPath::copy || fastPath_ == FastPath::add) {
        rasterize(*this);
        return;
    }
    // Only the lanes of the batch's quads are sampled, so these need no clearing.
    StageCoordinates lanes;
    StageBatch batch(*this, lanes);
    rasterize(batch);
}

namespace {

// Copies attribute block `first` (four components) of quads[0..count) into `into`: one row of
// lanes per component, four lanes a quad.
void copyAttribute(const Quad* quads, int count, int first, float (&into)[4][shader::kLanes]) {
    for (int c = 0; c < 4; ++c) copyRows(quads, count, first + c, into[c]);
}

}  // namespace

// Only the inputs the shader declares are loaded, visiting just their bits.
void TrianglePipeline::loadShaderInputs(const Quad* quads, int count,
                                        shader::PixelLanes& lanes) const {
    for (std::uint32_t bits = shaderColourInputs_ & ((1u << shader::kPixelColourInputs) - 1);
         bits != 0; bits &= bits - 1) {
        const int v = std::countr_zero(bits);
        copyAttribute(quads, count, 4 * v, lanes.colours[v].c);
    }
    for (std::uint32_t bits = shaderTexcoordInputs_ & ((1u << shader::kPixelTexcoordInputs) - 1);
         bits != 0; bits &= bits - 1) {
        const int t = std::countr_zero(bits);
        copyAttribute(quads, count, kTexAttribute + 4 * t, lanes.texcoords[t].c);
    }
}

void TrianglePipeline::shadeQuadsWithPixelShader(const Quad* quads, int count,
                                                 shader::PixelLanes& lanes) {
    QuadSamplers samplers(samplers_);
    pixelShader_->run(lanes, static_cast<std::uint32_t>(4 * count), samplers);
    // Straight from the shader's colour lanes, four lanes a quad.
    writeQuads(quads, count,
               {lanes.colour.c[0], lanes.colour.c[1], lanes.colour.c[2], lanes.colour.c[3]});
}

}  // namespace platform::d3d9
