/*
 * Implements TextureSampler. sample() limits the coordinates, turns a level of detail into a
 * level, a filter and an optional next-level weight through chooseLevel, and filters through
 * sampleLevel and fetch. sampleQuads does the same for whole 2x2 quads through the lane kernels.
 * It works out a level per quad only when lodMatters_, and filters neighbouring quads that chose
 * alike in one call. The constructor reads the sampler states once and caps MAXMIPLEVEL to the
 * chain. It also sets out bilinear footprints for a small first level, which levelTexels hands out
 * only for that level. texelBits serves single-texel samplers with raw ARGB bits.
 */
#include "platform/d3d9/pipeline/sampler.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d9/resources/texture.h"

namespace platform::d3d9 {
namespace {

// Coordinates are limited before they become texel indices, so that huge values cannot
// overflow; beyond this range CLAMP and BORDER give the same result anyway.
float limitCoordinate(float t, DWORD address) {
    // NaN would make clamp and floor meaningless, so it reads as coordinate 0.
    if (std::isnan(t)) return 0.0f;
    if (address == D3DTADDRESS_WRAP) {
        // An infinity cannot wrap, because t - floor(t) would be inf - inf, which is NaN.
        if (!std::isfinite(t)) return 0.0f;
        // Keeps the fraction, so -0.25 becomes 0.75.
        return t - std::floor(t);
    }
    // Scaled by a level's size, the position then lies within a few sizes of the texture, which
    // addressTexel's loops and floorToInt rely on.
    return std::clamp(t, -2.0f, 3.0f);
}

// Texel index for `address`, or -1 for a BORDER texel. Coordinates were limited before, so
// `i` lies within a few sizes of the texture and wrapping needs no division.
int addressTexel(int i, int size, DWORD address) {
    switch (address) {
    case D3DTADDRESS_WRAP:
        while (i < 0) i += size;
        while (i >= size) i -= size;
        return i;
    case D3DTADDRESS_BORDER:
        return i < 0 || i >= size ? -1 : i;
    default:
        // CLAMP, and any other mode, pins the index to the edge texel.
        return std::clamp(i, 0, size - 1);
    }
}

// floor() as an int for the texel coordinates here, which limitCoordinate keeps within a few
// texture sizes; the same value as std::floor without a library call on baseline x86-64.
int floorToInt(float x) {
    const int truncated = static_cast<int>(x);
    // Truncation goes toward zero, so a negative value with a fraction needs one less: -0.5
    // truncates to 0, which is above -0.5, so the result is -1.
    return x < static_cast<float>(truncated) ? truncated - 1 : truncated;
}

// Weights are never negative, so truncation rounds them as floor would.
float quantiseWeight(float f) {
    // For example, 0.3 gives 76.8 + 0.5, which truncates to 77, so the weight is 77/256. A
    // fraction under 1/512 gives 0, and one within 1/512 of 1 gives 1.
    return static_cast<float>(static_cast<int>(f * 256.0f + 0.5f)) / 256.0f;
}

// A t of 0 returns a's channels. sampleRunAtItsLevel mixes lanes with the same formula, so both
// paths give the same bits.
Colour mix(const Colour& a, const Colour& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

}  // namespace

Colour colourFromArgb(DWORD argb) {
    constexpr float kScale = 1.0f / 255.0f;
    // Red comes from bits 16-23, green from 8-15, blue from 0-7 and alpha from 24-31, each byte
    // divided by 255, so 0xFF reads 1.
    return {static_cast<float>((argb >> 16) & 0xFF) * kScale,
            static_cast<float>((argb >> 8) & 0xFF) * kScale,
            static_cast<float>(argb & 0xFF) * kScale, static_cast<float>(argb >> 24) * kScale};
}

TextureSampler::TextureSampler(const IDirect3DTexture9& texture,
                               const std::array<DWORD, kSamplerStateLimit>& states)
    : texture_(texture),
      addressU_(states[D3DSAMP_ADDRESSU]),
      addressV_(states[D3DSAMP_ADDRESSV]),
      magFilter_(states[D3DSAMP_MAGFILTER]),
      minFilter_(states[D3DSAMP_MINFILTER]),
      mipFilter_(states[D3DSAMP_MIPFILTER]),
      lodBias_(bitsFloat(states[D3DSAMP_MIPMAPLODBIAS])),
      levels_(texture.GetLevelCount()),
      border_(colourFromArgb(states[D3DSAMP_BORDERCOLOR])),
      borderBits_(states[D3DSAMP_BORDERCOLOR]),
      opaque_(texture.format() == D3DFMT_X8R8G8B8),
      kernels_(levelLaneKernels()) {
    // A MAXMIPLEVEL past the chain becomes the last level. This is the most detailed level ever
    // read.
    firstLevel_ = std::min<UINT>(states[D3DSAMP_MAXMIPLEVEL], levels_ - 1);
    // A non-finite bias would make every level of detail non-finite, so it is dropped.
    if (!std::isfinite(lodBias_)) lodBias_ = 0.0f;
    // The level of detail matters only with mip filtering over several levels, or when its sign
    // picks between differing magnification and minification filters.
    lodMatters_ = (mipFilter_ != D3DTEXF_NONE && levels_ > 1) || magFilter_ != minFilter_;
    // A small level filtered alike everywhere gets its footprints: a draw reads them many
    // times over (the wide kernels then load each lane's four texels at once, addressed
    // already), and they take little time and memory to set out.
    const IDirect3DSurface9& first = texture.level(firstLevel_);
    if (!lodMatters_ && magFilter_ == D3DTEXF_LINEAR && first.width() <= kFootprintsUpTo &&
        first.height() <= kFootprintsUpTo)
        footprints_ = levelFootprints(levelTexels(firstLevel_));
}

float TextureSampler::levelOfDetail(const float u[4], const float v[4]) const {
    const float width = static_cast<float>(texture_.level(0).width());
    const float height = static_cast<float>(texture_.level(0).height());
    // The x derivatives come from pixel 1 minus pixel 0 and the y derivatives from pixel 2 minus
    // pixel 0, in level 0's texels.
    const float dudx = (u[1] - u[0]) * width, dvdx = (v[1] - v[0]) * height;
    const float dudy = (u[2] - u[0]) * width, dvdy = (v[2] - v[0]) * height;
    const float rho =
        std::max(std::sqrt(dudx * dudx + dvdx * dvdx), std::sqrt(dudy * dudy + dvdy * dvdy));
    // A zero or NaN rho gives -64, which magnifies, and an infinite rho gives 64. A rho of 4 gives
    // 2 plus the bias.
    if (!(rho > 0.0f) || !std::isfinite(rho)) return rho > 0.0f ? 64.0f : -64.0f;
    return std::log2(rho) + lodBias_;
}

TextureSampler::LevelChoice TextureSampler::chooseLevel(float lod) const {
    // A level of detail of 0 or below magnifies at firstLevel_. Without mip filtering, or with one
    // level, minification also stays on firstLevel_.
    if (lod <= 0.0f || mipFilter_ == D3DTEXF_NONE || levels_ == 1)
        return {firstLevel_, lod <= 0.0f ? magFilter_ : minFilter_, 0.0f};
    const float last = static_cast<float>(levels_ - 1);
    // The level of detail is used directly as a level index, no nearer than firstLevel_ and no
    // further than the last level.
    const float level = std::clamp(lod, static_cast<float>(firstLevel_), last);
    if (mipFilter_ == D3DTEXF_POINT)
        return {static_cast<UINT>(std::floor(level + 0.5f)), minFilter_, 0.0f};
    const UINT lower = static_cast<UINT>(std::floor(level));
    const float fraction = quantiseWeight(level - static_cast<float>(lower));
    // For example, 2.3 gives level 2 with weight 77/256 on level 3. The last level has no next
    // level, so its weight is 0.
    return {lower, minFilter_, lower + 1 < levels_ ? fraction : 0.0f};
}

Colour TextureSampler::sample(float u, float v, float lod) const {
    u = limitCoordinate(u, addressU_);
    v = limitCoordinate(v, addressV_);
    const LevelChoice choice = chooseLevel(lod);
    const Colour near = sampleLevel(choice.level, u, v, choice.filter);
    // With a weight of 0 the next level is not read at all.
    if (choice.nextWeight == 0.0f) return near;
    return mix(near, sampleLevel(choice.level + 1, u, v, choice.filter), choice.nextWeight);
}

LevelTexels TextureSampler::levelTexels(UINT level) const {
    const IDirect3DSurface9& surface = texture_.level(level);
    return {surface.texels(),
            static_cast<int>(surface.width()),
            static_cast<int>(surface.height()),
            addressU_,
            addressV_,
            borderBits_,
            opaque_,
            level == firstLevel_ ? footprints_.get() : nullptr};
}

void TextureSampler::sampleQuads(const float* u, const float* v, std::size_t quads,
                                 const LaneRows& out) const {
    // One kernel call covers every quad at firstLevel_, and no level of detail is computed.
    if (!lodMatters_) {
        const LevelQuadsFunction filter =
            magFilter_ == D3DTEXF_LINEAR ? kernels_.bilinear : kernels_.point;
        filter(levelTexels(firstLevel_), u, v, quads, out);
        return;
    }
    // Each quad picks its own level and filter; runs of neighbouring quads that pick the same
    // are filtered in one call, as wide as the kernels go.
    const auto same = [](const LevelChoice& a, const LevelChoice& b) {
        return a.level == b.level && a.filter == b.filter && a.nextWeight == b.nextWeight;
    };
    LevelChoice run{};
    std::size_t first = 0;
    for (std::size_t q = 0; q < quads; ++q) {
        const LevelChoice choice = chooseLevel(levelOfDetail(u + 4 * q, v + 4 * q));
        // run holds the previous quad's choice. When the current choice differs, quads [first, q)
        // are filtered together before a new run starts.
        if (q > first && !same(choice, run)) {
            sampleRunAtItsLevel(run, u + 4 * first, v + 4 * first, q - first,
                                out.advanced(4 * first));
            first = q;
        }
        run = choice;
    }
    // This flushes the last run, which the loop leaves pending.
    if (quads > first)
        sampleRunAtItsLevel(run, u + 4 * first, v + 4 * first, quads - first,
                            out.advanced(4 * first));
}

void TextureSampler::sampleRunAtItsLevel(const LevelChoice& choice, const float* u, const float* v,
                                         std::size_t quads, const LaneRows& out) const {
    const LevelQuadsFunction filter =
        choice.filter == D3DTEXF_LINEAR ? kernels_.bilinear : kernels_.point;
    filter(levelTexels(choice.level), u, v, quads, out);
    if (choice.nextWeight == 0.0f) return;
    // The next level in chunks, each mixed into the lanes of the first.
    constexpr std::size_t kChunkQuads = 16;
    // The next level is filtered into this stack buffer 16 quads at a time, four channels of 64
    // lanes each.
    float next[4][4 * kChunkQuads];
    for (std::size_t from = 0; from < quads; from += kChunkQuads) {
        const std::size_t count = std::min(kChunkQuads, quads - from);
        filter(levelTexels(choice.level + 1), u + 4 * from, v + 4 * from, count,
               LaneRows{{next[0], next[1], next[2], next[3]}});
        for (int k = 0; k < 4; ++k) {
            float* lanes = out.channel[k] + 4 * from;
            for (std::size_t lane = 0; lane < 4 * count; ++lane)
                lanes[lane] = lanes[lane] + (next[k][lane] - lanes[lane]) * choice.nextWeight;
        }
    }
}

bool TextureSampler::readsSingleTexels() const {
    // True only when no filter is LINEAR and no mip filtering crosses levels.
    return magFilter_ != D3DTEXF_LINEAR && minFilter_ != D3DTEXF_LINEAR &&
           (mipFilter_ == D3DTEXF_NONE || levels_ == 1);
}

std::uint32_t TextureSampler::texelBits(float u, float v) const {
    const IDirect3DSurface9& surface = texture_.level(firstLevel_);
    const int width = static_cast<int>(surface.width()),
              height = static_cast<int>(surface.height());
    // The same addressing as sampleLevel's POINT path, always at firstLevel_.
    const int x = addressTexel(
        floorToInt(limitCoordinate(u, addressU_) * static_cast<float>(width)), width, addressU_);
    const int y = addressTexel(
        floorToInt(limitCoordinate(v, addressV_) * static_cast<float>(height)), height, addressV_);
    if (x < 0 || y < 0) return borderBits_;
    // Texels are stored by row, with a row stride of width.
    const std::uint32_t texel = surface.texels()[static_cast<std::size_t>(y) * surface.width() + x];
    // X8R8G8B8 reads its alpha as 0xFF whatever the stored byte holds.
    return opaque_ ? texel | 0xFF000000u : texel;
}

Colour TextureSampler::sampleLevel(UINT level, float u, float v, DWORD filter) const {
    const IDirect3DSurface9& surface = texture_.level(level);
    const int width = static_cast<int>(surface.width()),
              height = static_cast<int>(surface.height());
    const float tu = u * static_cast<float>(width);
    const float tv = v * static_cast<float>(height);
    if (filter != D3DTEXF_LINEAR)
        return fetch(surface, addressTexel(floorToInt(tu), width, addressU_),
                     addressTexel(floorToInt(tv), height, addressV_));
    // Texel centres lie at half-texels. For example, tu = 3.75 gives fu = 3.25, which reads texels
    // 3 and 4 with weight 64/256 on texel 4.
    const float fu = tu - 0.5f, fv = tv - 0.5f;
    const int x = floorToInt(fu), y = floorToInt(fv);
    const float wx = quantiseWeight(fu - static_cast<float>(x));
    const float wy = quantiseWeight(fv - static_cast<float>(y));
    const int x0 = addressTexel(x, width, addressU_), x1 = addressTexel(x + 1, width, addressU_);
    const int y0 = addressTexel(y, height, addressV_), y1 = addressTexel(y + 1, height, addressV_);
    // Each row is mixed across by wx first, then the top and bottom results are mixed by wy.
    const Colour top = mix(fetch(surface, x0, y0), fetch(surface, x1, y0), wx);
    const Colour bottom = mix(fetch(surface, x0, y1), fetch(surface, x1, y1), wx);
    return mix(top, bottom, wy);
}

Colour TextureSampler::fetch(const IDirect3DSurface9& surface, int x, int y) const {
    // An index of -1 from BORDER addressing in either axis reads the border colour.
    if (x < 0 || y < 0) return border_;
    Colour c = colourFromArgb(surface.texels()[static_cast<std::size_t>(y) * surface.width() + x]);
    if (opaque_) c.a = 1.0f;
    return c;
}

}  // namespace platform::d3d9
