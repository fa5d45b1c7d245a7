// Texture sampling alone: a 256x256 texture read across a 512x512 screen of 2x2 quads (a
// minifying, rotated mapping), one pixel at a time against a quad at a time, trilinear
// filtering of a mip chain in batches of quads, and the bilinear level kernels of each build.
// Figures are per screen of 262,144 pixels.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "platform/d3d9/kernels/level_lanes.h"
#include "platform/d3d9/pipeline/sampler.h"
#include "platform/d3d9/resources/texture.h"

using namespace platform::d3d9;

namespace {

constexpr int kScreen = 512;
constexpr int kTexture = 256;
constexpr UINT kChainLevels = 9;  // 256 x 256 down to 1 x 1

class SamplerScene {
public:
    // A single level, or with `mipFilter` the whole chain.
    explicit SamplerScene(DWORD filter, DWORD mipFilter = D3DTEXF_NONE)
        : texture_(new IDirect3DTexture9(kTexture, kTexture,
                                         mipFilter == D3DTEXF_NONE ? 1 : kChainLevels, 0,
                                         D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr)) {
        std::mt19937 random(1);
        for (UINT i = 0; i < texture_->GetLevelCount(); ++i) {
            auto& level = const_cast<IDirect3DSurface9&>(texture_->level(i));
            for (std::size_t t = 0; t < std::size_t{level.width()} * level.height(); ++t)
                level.texels()[t] = static_cast<std::uint32_t>(random());
        }
        states_[D3DSAMP_MAGFILTER] = states_[D3DSAMP_MINFILTER] = filter;
        states_[D3DSAMP_MIPFILTER] = mipFilter;
        states_[D3DSAMP_ADDRESSU] = states_[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        sampler_.emplace(*texture_, states_);
    }
    ~SamplerScene() { texture_->Release(); }
    SamplerScene(const SamplerScene&) = delete;
    SamplerScene& operator=(const SamplerScene&) = delete;

    const TextureSampler& sampler() const { return *sampler_; }
    LevelTexels level() const {
        const IDirect3DSurface9& surface = texture_->level(0);
        return {surface.texels(), kTexture, kTexture, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 0, false};
    }

    // The coordinates of the quad at (x, y), rotated and scaled down by 0.7.
    static void quad(int x, int y, float u[4], float v[4]) {
        for (int p = 0; p < 4; ++p) {
            const float px = static_cast<float>(x + (p & 1)), py = static_cast<float>(y + (p >> 1));
            u[p] = (0.6f * px + 0.35f * py) / kTexture;
            v[p] = (-0.35f * px + 0.6f * py) / kTexture;
        }
    }

private:
    IDirect3DTexture9* texture_;
    std::array<DWORD, kSamplerStateLimit> states_{};
    std::optional<TextureSampler> sampler_;
};

void samplePixels(benchmark::State& state) {
    const SamplerScene scene(static_cast<DWORD>(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < kScreen; y += 2) {
            for (int x = 0; x < kScreen; x += 2) {
                float u[4], v[4];
                SamplerScene::quad(x, y, u, v);
                const float lod = scene.sampler().levelOfDetail(u, v);
                for (int p = 0; p < 4; ++p) sum += scene.sampler().sample(u[p], v[p], lod).g;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void sampleQuads(benchmark::State& state) {
    const SamplerScene scene(static_cast<DWORD>(state.range(0)));
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < kScreen; y += 2) {
            for (int x = 0; x < kScreen; x += 2) {
                float u[4], v[4];
                SamplerScene::quad(x, y, u, v);
                LaneColours out;
                scene.sampler().sampleQuads(u, v, 1, rowsOf(out));
                sum += out.c[1][0] + out.c[1][3];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Trilinear filtering of the mapping minified three times more (between levels 1 and 2), in
// rows of sixteen quads a call, as the pipeline hands a batch over: each quad picks its level.
void sampleMippedQuads(benchmark::State& state) {
    const SamplerScene scene(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    constexpr int kQuads = 16;
    float u[4 * kQuads], v[4 * kQuads], out[4][4 * kQuads];
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < kScreen; y += 2) {
            for (int x = 0; x < kScreen; x += 2 * kQuads) {
                for (int q = 0; q < kQuads; ++q) {
                    SamplerScene::quad(x + 2 * q, y, u + 4 * q, v + 4 * q);
                    for (int p = 0; p < 4; ++p) {
                        u[4 * q + p] *= 3.0f;
                        v[4 * q + p] *= 3.0f;
                    }
                }
                scene.sampler().sampleQuads(u, v, kQuads,
                                            LaneRows{{out[0], out[1], out[2], out[3]}});
                sum += out[1][0] + out[1][4 * kQuads - 1];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Whether the processor runs the build of `kernels`; skips the benchmark when it does not.
bool runs(benchmark::State& state, const LevelLaneKernels& (*kernels)()) {
    if (kernels == avx2LevelLaneKernels && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return false;
    }
    if (kernels == avx512LevelLaneKernels && !hasAvx512()) {
        state.SkipWithError("no AVX-512");
        return false;
    }
    return true;
}

// Times `bilinear` over the screen, a row of quads at a time in calls of `batch` quads: `place`
// gives the coordinates of the quad whose top-left pixel is (x, y).
template <typename Place>
void filterScreen(benchmark::State& state, const LevelTexels& level, LevelQuadsFunction bilinear,
                  int batch, Place place) {
    constexpr int kQuads = kScreen / 2;
    float u[4 * kQuads], v[4 * kQuads], out[4][4 * kQuads];
    for (auto _ : state) {
        float sum = 0.0f;
        for (int y = 0; y < kScreen; y += 2) {
            for (int q = 0; q < kQuads; ++q) place(2 * q, y, u + 4 * q, v + 4 * q);
            for (int q = 0; q < kQuads; q += batch)
                bilinear(
                    level, u + 4 * q, v + 4 * q, static_cast<std::size_t>(batch),
                    LaneRows{{out[0] + 4 * q, out[1] + 4 * q, out[2] + 4 * q, out[3] + 4 * q}});
            sum += out[1][0] + out[1][4 * kQuads - 1];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void bilinearKernel(benchmark::State& state, const LevelLaneKernels& (*kernels)()) {
    if (!runs(state, kernels)) return;
    const SamplerScene scene(D3DTEXF_LINEAR);
    // A row of quads a call, as a pixel shader batch hands them over.
    filterScreen(state, scene.level(), kernels().bilinear, kScreen / 2, SamplerScene::quad);
}

// The bilinear kernel of each wide build on a small level, as effects draw theirs: a 16 x 16
// CLAMP level rotated over 32 x 32 pixel squares (about a texel a pixel, a little past the
// level's edges), read with and without the level's footprints.
void smallLevelKernel(benchmark::State& state, const LevelLaneKernels& (*kernels)()) {
    if (!runs(state, kernels)) return;
    constexpr int kSide = 16;
    std::vector<std::uint32_t> texels(kSide * kSide);
    std::mt19937 random(1);
    for (auto& t : texels) t = static_cast<std::uint32_t>(random());
    LevelTexels level{texels.data(), kSide, kSide, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, 0, false};
    const std::unique_ptr<std::uint32_t[]> footprints = levelFootprints(level);
    if (state.range(0) != 0) level.footprints = footprints.get();
    // Four quads a call, as the fixed-function stages hand a batch over.
    filterScreen(state, level, kernels().bilinear, 4, [](int x, int y, float u[4], float v[4]) {
        for (int p = 0; p < 4; ++p) {
            const float px = static_cast<float>((x + (p & 1)) % 32),
                        py = static_cast<float>((y + (p >> 1)) % 32);
            u[p] = (0.6f * px + 0.35f * py) / 28.0f;
            v[p] = (-0.35f * px + 0.6f * py) / 28.0f + 0.3f;
        }
    });
}

}  // namespace

BENCHMARK(samplePixels)
    ->ArgName("filter")
    ->Arg(D3DTEXF_POINT)
    ->Arg(D3DTEXF_LINEAR)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sampleQuads)
    ->ArgName("filter")
    ->Arg(D3DTEXF_POINT)
    ->Arg(D3DTEXF_LINEAR)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(sampleMippedQuads)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bilinearKernel, sse2, sse2LevelLaneKernels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bilinearKernel, avx2, avx2LevelLaneKernels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bilinearKernel, avx512, avx512LevelLaneKernels)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smallLevelKernel, avx2, avx2LevelLaneKernels)
    ->ArgName("footprints")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(smallLevelKernel, avx512, avx512LevelLaneKernels)
    ->ArgName("footprints")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
