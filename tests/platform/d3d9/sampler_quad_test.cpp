// The quad sampler against the one-pixel sampler: over filters, address modes, mip chains and
// formats, every lane of sampleQuads must give the bits sample() gives with its quad's level
// of detail. The AVX2 kernels must match the SSE2 ones bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "platform/d3d9/kernels/level_lanes.h"
#include "platform/d3d9/pipeline/sampler.h"
#include "platform/d3d9/resources/texture.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

std::uint32_t bitsOf(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A texture whose levels hold random texels (random alpha too, to show that X8R8G8B8 reads 1).
class RandomTexture {
public:
    RandomTexture(UINT width, UINT height, UINT levels, D3DFORMAT format, std::mt19937& random)
        : texture_(
              new IDirect3DTexture9(width, height, levels, 0, format, D3DPOOL_MANAGED, nullptr)) {
        for (UINT i = 0; i < levels; ++i) {
            auto& surface = const_cast<IDirect3DSurface9&>(texture_->level(i));
            for (std::size_t t = 0; t < std::size_t{surface.width()} * surface.height(); ++t)
                surface.texels()[t] = static_cast<std::uint32_t>(random());
        }
    }
    ~RandomTexture() { texture_->Release(); }
    RandomTexture(const RandomTexture&) = delete;
    RandomTexture& operator=(const RandomTexture&) = delete;
    const IDirect3DTexture9& operator*() const { return *texture_; }

private:
    IDirect3DTexture9* texture_;
};

struct SamplerCase {
    const char* name;
    D3DFORMAT format;
    UINT width, height, levels;
    DWORD mag, min, mip;
    DWORD addressU, addressV;
    DWORD maxMipLevel = 0;
    float lodBias = 0.0f;
};

std::array<DWORD, kSamplerStateLimit> samplerStates(const SamplerCase& c) {
    std::array<DWORD, kSamplerStateLimit> states{};
    states[D3DSAMP_MAGFILTER] = c.mag;
    states[D3DSAMP_MINFILTER] = c.min;
    states[D3DSAMP_MIPFILTER] = c.mip;
    states[D3DSAMP_ADDRESSU] = c.addressU;
    states[D3DSAMP_ADDRESSV] = c.addressV;
    states[D3DSAMP_MAXMIPLEVEL] = c.maxMipLevel;
    states[D3DSAMP_MIPMAPLODBIAS] = floatBits(c.lodBias);
    states[D3DSAMP_BORDERCOLOR] = 0x80C04020;
    return states;
}

// A quad around a random point with random derivatives, from magnified to far minified, and
// now and then a lane at a value the addressing treats specially.
void randomQuad(std::mt19937& random, float u[4], float v[4]) {
    std::uniform_real_distribution<float> centre(-3.0f, 4.0f), scale(-12.0f, 2.0f),
        sign(-1.0f, 1.0f);
    const float u0 = centre(random), v0 = centre(random);
    const float dx = std::exp2(scale(random)) * sign(random),
                dy = std::exp2(scale(random)) * sign(random);
    const float skew = sign(random);
    for (int p = 0; p < 4; ++p) {
        const float px = static_cast<float>(p & 1), py = static_cast<float>(p >> 1);
        u[p] = u0 + px * dx + py * dy * skew;
        v[p] = v0 + py * dy + px * dx * skew;
    }
    static const float kSpecial[] = {0.0f,
                                     -0.0f,
                                     1.0f,
                                     -1.0f,
                                     0.5f,
                                     3.0f,
                                     -2.0f,
                                     1e9f,
                                     -1e9f,
                                     8388609.5f,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    if (random() % 8 == 0) u[random() % 4] = kSpecial[random() % std::size(kSpecial)];
    if (random() % 8 == 0) v[random() % 4] = kSpecial[random() % std::size(kSpecial)];
}

// Moves every lane to a texel centre of a level `size` texels across, where bilinear weights
// are 0 and the far texels need not be read.
void snapToCentres(float t[4], UINT size) {
    const float scale = static_cast<float>(size);
    for (int p = 0; p < 4; ++p) t[p] = (std::floor(t[p] * scale) + 0.5f) / scale;
}

// A quad of a screen that magnifies a level `width` x `height` texels `factor` times, at a
// random place reaching a little past the edges: its four lanes mostly read the same 2x2 texels.
void magnifiedQuad(std::mt19937& random, UINT width, UINT height, int factor, float u[4],
                   float v[4]) {
    const int screenWidth = static_cast<int>(width) * factor,
              screenHeight = static_cast<int>(height) * factor;
    const int x = 2 * static_cast<int>(random() % static_cast<unsigned>(screenWidth / 2 + 4)) - 4;
    const int y = 2 * static_cast<int>(random() % static_cast<unsigned>(screenHeight / 2 + 4)) - 4;
    for (int p = 0; p < 4; ++p) {
        u[p] = (static_cast<float>(x + (p & 1)) + 0.5f) / static_cast<float>(screenWidth);
        v[p] = (static_cast<float>(y + (p >> 1)) + 0.5f) / static_cast<float>(screenHeight);
    }
}

// A quad of a copy of a level `width` x `height` texels to a screen of its size, at a random
// place from a little before the level to a little past it (and now and then a whole level
// off, where WRAP reads it again): each lane at the centre of a texel of its own, or, as the
// taps of a blur read, half a texel across or down from it.
void copiedQuad(std::mt19937& random, UINT width, UINT height, float u[4], float v[4]) {
    const auto place = [&](UINT size) {
        const int span = static_cast<int>(size) / 2 + 3;
        const int offset = random() % 6 == 0 ? static_cast<int>(size) : 0;
        return 2 * static_cast<int>(random() % static_cast<unsigned>(span)) - 3 + offset;
    };
    const int x = place(width), y = place(height);
    const unsigned tap = random() % 4;
    const float across = tap == 1 ? 0.5f : 0.0f, down = tap == 2 ? 0.5f : 0.0f;
    for (int p = 0; p < 4; ++p) {
        u[p] = (static_cast<float>(x + (p & 1)) + 0.5f + across) / static_cast<float>(width);
        v[p] = (static_cast<float>(y + (p >> 1)) + 0.5f + down) / static_cast<float>(height);
    }
}

// A screen pass over a level: `texelsPerPixel` (1 for a pass at the level's size, less where
// it magnifies the level) and each tap's offset from a pixel's centre, in texels.
struct PassTap {
    float texelsPerPixel, across, down;
};

// A row of `quads` neighbouring quads of `pass` over a level `width` x `height` texels: each
// lane at the point of the level under its pixel's centre, moved by the tap (the step added in
// float, as a shader adds it). The row starts at a random place from a little before the level
// to a little past it.
void passRow(std::mt19937& random, UINT width, UINT height, int quads, const PassTap& pass,
             float* u, float* v) {
    const float pixelsPerTexel = 1.0f / pass.texelsPerPixel;
    const float screenWidth = static_cast<float>(width) * pixelsPerTexel,
                screenHeight = static_cast<float>(height) * pixelsPerTexel;
    const auto place = [&](float pixels) {
        return 2 * static_cast<int>(random() % (static_cast<unsigned>(pixels) / 2 + 4));
    };
    const int x = place(screenWidth) - 4 - 2 * quads, y = place(screenHeight) - 3;
    const float stepU = 1.0f / static_cast<float>(width), stepV = 1.0f / static_cast<float>(height);
    for (int lane = 0; lane < 4 * quads; ++lane) {
        const int column = x + 2 * (lane / 4) + (lane & 1), row = y + ((lane >> 1) & 1);
        u[lane] = (static_cast<float>(column) + 0.5f) / screenWidth + stepU * pass.across;
        v[lane] = (static_cast<float>(row) + 0.5f) / screenHeight + stepV * pass.down;
    }
}

// A row of `quads` neighbouring quads of one mapping, scaled and placed at random: they share
// a level of detail, or nearly, so that runs of them pick the same level.
void scaledRow(std::mt19937& random, int quads, float* u, float* v) {
    std::uniform_real_distribution<float> place(-1.5f, 2.5f), scale(-10.0f, -1.0f);
    const float u0 = place(random), v0 = place(random), step = std::exp2(scale(random));
    for (int lane = 0; lane < 4 * quads; ++lane) {
        const int x = 2 * (lane / 4) + (lane & 1), y = (lane >> 1) & 1;
        u[lane] = u0 + static_cast<float>(x) * step;
        v[lane] = v0 + static_cast<float>(y) * step;
    }
}

// Coordinates for `quads` quads, each of a kind of its own: random, on texel centres along
// one axis or both, magnified, or copied one texel a pixel (so that groups of neighbouring
// quads take every path).
void mixedQuads(std::mt19937& random, UINT width, UINT height, int quads, float* u, float* v) {
    for (int q = 0; q < quads; ++q) {
        float* qu = u + 4 * q;
        float* qv = v + 4 * q;
        switch (random() % 7) {
        case 0:
            randomQuad(random, qu, qv);
            break;
        case 1:
            randomQuad(random, qu, qv);
            snapToCentres(qu, width);
            break;
        case 2:
            randomQuad(random, qu, qv);
            snapToCentres(qu, width);
            snapToCentres(qv, height);
            break;
        case 3:
        case 4:
            magnifiedQuad(random, width, height, 2 + static_cast<int>(random() % 3), qu, qv);
            break;
        default:
            copiedQuad(random, width, height, qu, qv);
            break;
        }
    }
}

// Samples `quads` quads at once and reports each lane whose bits differ from those sample()
// gives with its quad's level of detail; returns how many channels differed.
int sampleAgainstOnePixel(const TextureSampler& sampler, const float* u, const float* v,
                          int quads) {
    std::vector<float> rows[4];
    for (auto& row : rows) row.resize(static_cast<std::size_t>(4 * quads));
    sampler.sampleQuads(u, v, static_cast<std::size_t>(quads),
                        LaneRows{{rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()}});
    int mismatches = 0;
    for (int lane = 0; lane < 4 * quads; ++lane) {
        const int quad = lane / 4 * 4;
        const float lod = sampler.levelOfDetail(u + quad, v + quad);
        const Colour one = sampler.sample(u[lane], v[lane], lod);
        const float expected[4] = {one.r, one.g, one.b, one.a};
        for (int k = 0; k < 4; ++k) {
            const float got = rows[k][static_cast<std::size_t>(lane)];
            if (bitsOf(got) == bitsOf(expected[k])) continue;
            ADD_FAILURE() << "lane " << lane << " channel " << k << " at (" << u[lane] << ", "
                          << v[lane] << ") lod " << lod << ": " << got << " instead of "
                          << expected[k];
            ++mismatches;
        }
    }
    return mismatches;
}

// Hands `check` a sampler of each case, over a texture of random texels.
template <std::size_t N, typename Check>
void forEachSampler(const SamplerCase (&cases)[N], std::mt19937& random, Check check) {
    for (const SamplerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RandomTexture texture(c.width, c.height, c.levels, c.format, random);
        check(c, TextureSampler(*texture, samplerStates(c)));
    }
}

TEST(SamplerQuad, EveryLaneMatchesTheOnePixelSampler) {
    const SamplerCase cases[] = {
        {"point wrap", D3DFMT_A8R8G8B8, 16, 16, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {"linear wrap", D3DFMT_A8R8G8B8, 32, 8, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {"linear clamp opaque", D3DFMT_X8R8G8B8, 7, 5, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
         D3DTEXF_NONE, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {"linear border", D3DFMT_A8R8G8B8, 8, 8, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_BORDER, D3DTADDRESS_BORDER},
        {"linear border opaque", D3DFMT_X8R8G8B8, 8, 16, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
         D3DTEXF_NONE, D3DTADDRESS_BORDER, D3DTADDRESS_WRAP},
        {"point border clamp", D3DFMT_X8R8G8B8, 4, 4, 1, D3DTEXF_POINT, D3DTEXF_POINT, D3DTEXF_NONE,
         D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP},
        {"one texel", D3DFMT_A8R8G8B8, 1, 1, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {"decoded DXT1", D3DFMT_DXT1, 16, 16, 1, D3DTEXF_LINEAR, D3DTEXF_POINT, D3DTEXF_NONE,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {"magnify linear, minify point", D3DFMT_A8R8G8B8, 16, 16, 1, D3DTEXF_LINEAR, D3DTEXF_POINT,
         D3DTEXF_NONE, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP},
        {"levels without mip filter", D3DFMT_A8R8G8B8, 32, 32, 6, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
         D3DTEXF_NONE, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, 2},
        {"point mip", D3DFMT_A8R8G8B8, 32, 16, 6, D3DTEXF_POINT, D3DTEXF_LINEAR, D3DTEXF_POINT,
         D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP},
        {"trilinear", D3DFMT_X8R8G8B8, 64, 64, 7, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_LINEAR,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {"trilinear biased, first level 2", D3DFMT_A8R8G8B8, 64, 32, 7, D3DTEXF_LINEAR,
         D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP, 2, -1.5f},
    };
    std::mt19937 random(20261210);
    forEachSampler(cases, random, [&](const SamplerCase& c, const TextureSampler& sampler) {
        int mismatches = 0;
        // Batches of one to seven quads, sampled in one call, each quad at its own level of
        // detail.
        for (int trial = 0; trial < 700 && mismatches < 5; ++trial) {
            constexpr int kMostQuads = 7;
            const int quads = 1 + trial % kMostQuads;
            float u[4 * kMostQuads], v[4 * kMostQuads];
            const UINT first = std::min(c.maxMipLevel, c.levels - 1);
            const UINT levelWidth = std::max(c.width >> first, 1u),
                       levelHeight = std::max(c.height >> first, 1u);
            if (trial % 3 == 0)
                scaledRow(random, quads, u, v);
            else if (trial % 6 == 1)
                passRow(random, levelWidth, levelHeight, quads,
                        {1.0f / static_cast<float>(1 + random() % 4),
                         static_cast<float>(random() % 9) * 0.25f - 1.0f,
                         static_cast<float>(random() % 9) * 0.25f - 1.0f},
                        u, v);
            else
                mixedQuads(random, levelWidth, levelHeight, quads, u, v);
            mismatches += sampleAgainstOnePixel(sampler, u, v, quads);
        }
    });
}

// Rows of neighbouring quads of passes that shrink a level (4:1 down-sampling with taps a texel
// off the centre of each pixel's 4x4 block, as the bloom chains read, and other factors),
// whose groups the wide kernels read from windows of four texel rows: every lane against the
// one-pixel sampler, from rows inside the level to rows past its edges.
TEST(SamplerQuad, ShrinkingPassesMatchTheOnePixelSampler) {
    const PassTap taps[] = {{4.0f, 1.0f, 1.0f},  {4.0f, -1.0f, -1.0f}, {4.0f, 1.0f, -1.0f},
                            {4.0f, 0.0f, 0.0f},  {2.0f, 0.5f, 0.5f},   {3.0f, -0.25f, 0.75f},
                            {8.0f, 2.0f, -2.0f}, {4.0f, 0.5f, 0.0f},   {5.0f, 0.5f, 0.5f},
                            {4.45f, 0.3f, 0.0f}};
    const SamplerCase cases[] = {
        {"clamp", D3DFMT_A8R8G8B8, 160, 48, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP},
        {"wrap opaque", D3DFMT_X8R8G8B8, 96, 40, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {"border", D3DFMT_A8R8G8B8, 72, 36, 1, D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTEXF_NONE,
         D3DTADDRESS_BORDER, D3DTADDRESS_CLAMP},
    };
    std::mt19937 random(20261214);
    forEachSampler(cases, random, [&](const SamplerCase& c, const TextureSampler& sampler) {
        int mismatches = 0;
        for (const PassTap& tap : taps) {
            for (int trial = 0; trial < 60 && mismatches < 5; ++trial) {
                constexpr int kMostQuads = 7;
                const int quads = 1 + trial % kMostQuads;
                float u[4 * kMostQuads], v[4 * kMostQuads];
                passRow(random, c.width, c.height, quads, tap, u, v);
                mismatches += sampleAgainstOnePixel(sampler, u, v, quads);
            }
        }
    });
}

// The builds this processor runs, for tests that compare them with the four-lane one.
struct WideBuild {
    const char* name;
    bool available;
    const LevelLaneKernels& (*kernels)();
};

const WideBuild kWideBuilds[] = {
    {"AVX2", __builtin_cpu_supports("avx2") != 0, avx2LevelLaneKernels},
    {"AVX-512", hasAvx512(), avx512LevelLaneKernels}};

// Rows of neighbouring quads of screen passes, whose groups the wide kernels read as spans of
// texel rows or from one pair of rows: one texel a pixel at texel centres, at fixed sub-texel
// offsets (a constant weight for the whole row) and at the taps of the screen passes (blur taps
// half a texel to 3.5 texels off, the bloom chain's Gaussian taps 0.808 texels apart from a
// half-texel shift), magnifying passes (a quarter-size level drawn over the screen, as a
// composite pass does, and other factors) and shrinking ones (the taps of 4:1 and other
// down-sampling passes, whose groups read every few texels of a window of rows), along the
// level's edges too, where the rows read would leave it. The wide builds against the four-lane
// one.
TEST(SamplerQuad, RowsOfPassQuadsMatchSse2) {
    const PassTap taps[] = {{1.0f, 0.0f, 0.0f},
                            {1.0f, 0.5f, 0.0f},
                            {1.0f, 0.0f, 0.5f},
                            {1.0f, 0.5f, 0.5f},
                            {1.0f, 0.25f, 0.0f},
                            {1.0f, 0.125f, -0.375f},
                            {1.0f, -3.5f, 0.0f},
                            {1.0f, 2.5f, 0.0f},
                            {1.0f, 0.0f, -1.5f},
                            {1.0f, 0.0f, 3.5f},
                            {1.0f, 1.0f, -1.0f},
                            {1.0f, 0.5f - 2.8284271f, 0.5f},
                            {1.0f, 0.5f, 0.5f + 0.4040610f},
                            {1.0f, 0.5f + 1.2121831f, 0.5f},
                            {0.25f, 0.0f, 0.0f},
                            {0.5f, 0.0f, 0.0f},
                            {0.5f, 0.5f, 0.5f},
                            {1.0f / 3.0f, 0.25f, 0.0f},
                            {0.2f, -0.3f, 0.1f},
                            {0.125f, 0.0f, 0.0f},
                            {4.0f, 1.0f, 1.0f},
                            {4.0f, -1.0f, 1.0f},
                            {4.0f, -1.0f, -1.0f},
                            {4.0f, 0.0f, 0.0f},
                            {4.0f, -1.5f, 0.0f},
                            {2.0f, 0.5f, 0.5f},
                            {3.0f, 0.25f, -0.75f},
                            {5.0f, 0.5f, 0.5f},
                            {4.45f, 0.3f, 0.0f},
                            {6.0f, 0.5f, 1.0f}};
    const struct { UINT width, height; } sizes[] = {{13, 9}, {40, 3}, {9, 4}, {77, 23}};
    const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
    int compared = 0;
    std::mt19937 random(20261213);
    for (const WideBuild& build : kWideBuilds) {
        if (!build.available) continue;
        ++compared;
        for (const auto& size : sizes) {
            std::vector<std::uint32_t> texels(std::size_t{size.width} * size.height);
            for (auto& t : texels) t = static_cast<std::uint32_t>(random());
            for (const auto& tap : taps) {
                for (DWORD address : modes) {
                    const bool opaque = address == D3DTADDRESS_CLAMP;
                    const LevelTexels level{
                        texels.data(),
                        static_cast<int>(size.width),
                        static_cast<int>(size.height),
                        address,
                        address == D3DTADDRESS_BORDER ? D3DTADDRESS_CLAMP : address,
                        0x11223344,
                        opaque};
                    for (int trial = 0; trial < 60; ++trial) {
                        constexpr int kMostQuads = 7;
                        const int quads = 1 + trial % kMostQuads;
                        float u[4 * kMostQuads], v[4 * kMostQuads];
                        passRow(random, size.width, size.height, quads, tap, u, v);
                        float sse2[4][4 * kMostQuads] = {}, wide[4][4 * kMostQuads] = {};
                        sse2LevelLaneKernels().bilinear(
                            level, u, v, quads, LaneRows{{sse2[0], sse2[1], sse2[2], sse2[3]}});
                        build.kernels().bilinear(level, u, v, quads,
                                                 LaneRows{{wide[0], wide[1], wide[2], wide[3]}});
                        ASSERT_EQ(std::memcmp(sse2, wide, sizeof sse2), 0)
                            << build.name << ", " << size.width << "x" << size.height << ", pass "
                            << tap.texelsPerPixel << " (" << tap.across << ", " << tap.down
                            << "), address " << address << ", " << quads << " quads from (" << u[0]
                            << ", " << v[0] << ")";
                    }
                }
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "neither AVX2 nor AVX-512 on this processor";
}

// The eight- and sixteen-lane builds against the four-lane one, where the processor runs them:
// on levels the wide kernels address themselves and on levels with footprints (which the
// four-lane kernels never read), down to a single texel and a single row.
TEST(SamplerQuad, WideKernelsMatchSse2) {
    const struct {
        int width, height;
        bool footprints;
    } levels[] = {{13, 9, false}, {13, 9, true}, {16, 16, true},
                  {1, 1, true},   {2, 5, true},  {7, 1, true}};
    int compared = 0;
    for (const WideBuild& build : kWideBuilds) {
        if (!build.available) continue;
        ++compared;
        std::mt19937 random(7);
        for (const auto& size : levels) {
            std::vector<std::uint32_t> texels(static_cast<std::size_t>(size.width * size.height));
            for (auto& t : texels) t = static_cast<std::uint32_t>(random());
            const UINT width = static_cast<UINT>(size.width),
                       height = static_cast<UINT>(size.height);
            const DWORD modes[] = {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_BORDER};
            for (DWORD addressU : modes) {
                for (DWORD addressV : modes) {
                    for (bool opaque : {false, true}) {
                        LevelTexels level{texels.data(), size.width, size.height, addressU,
                                          addressV,      0x11223344, opaque};
                        const std::unique_ptr<std::uint32_t[]> footprints =
                            size.footprints ? levelFootprints(level) : nullptr;
                        LevelTexels wideLevel = level;
                        wideLevel.footprints = footprints.get();
                        for (int trial = 0; trial < 700; ++trial) {
                            // Up to seven quads: groups of four, pairs and single quads after
                            // them.
                            constexpr int kMostQuads = 7;
                            const int quads = 1 + trial % kMostQuads;
                            float u[4 * kMostQuads], v[4 * kMostQuads];
                            // Every fourth batch all magnified, where whole groups share
                            // footprints, and every fourth after it all copied.
                            if (trial % 4 == 0)
                                for (int q = 0; q < quads; ++q)
                                    magnifiedQuad(random, width, height, 2 + trial % 3, u + 4 * q,
                                                  v + 4 * q);
                            else if (trial % 4 == 1)
                                for (int q = 0; q < quads; ++q)
                                    copiedQuad(random, width, height, u + 4 * q, v + 4 * q);
                            else
                                mixedQuads(random, width, height, quads, u, v);
                            for (bool linear : {false, true}) {
                                float sse2[4][4 * kMostQuads] = {}, wide[4][4 * kMostQuads] = {};
                                const LevelLaneKernels& narrow = sse2LevelLaneKernels();
                                const LevelLaneKernels& other = build.kernels();
                                (linear ? narrow.bilinear : narrow.point)(
                                    level, u, v, quads,
                                    LaneRows{{sse2[0], sse2[1], sse2[2], sse2[3]}});
                                (linear ? other.bilinear : other.point)(
                                    wideLevel, u, v, quads,
                                    LaneRows{{wide[0], wide[1], wide[2], wide[3]}});
                                ASSERT_EQ(std::memcmp(sse2, wide, sizeof sse2), 0)
                                    << build.name << ", " << size.width << "x" << size.height
                                    << (size.footprints ? " with footprints" : "") << ", address "
                                    << addressU << "/" << addressV << (opaque ? " opaque" : "")
                                    << (linear ? " linear" : " point") << ", " << quads << " quads";
                            }
                        }
                    }
                }
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "neither AVX2 nor AVX-512 on this processor";
}
}  // namespace
}  // namespace tessera::test
