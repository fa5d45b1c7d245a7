// The quad walks over set-up triangles: the AVX2 walk (two quads a step) against the SSE2 one,
// the same quads in the same order with the same bits; a triangle walked tile by tile against
// the same triangle walked in one piece; and the pixels covered against the fill rule
// evaluated pixel by pixel, over random triangles, attribute sets and clip rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/d3d9/pipeline/triangle_setup.h"

namespace tessera::test {
namespace {

using namespace platform::d3d9;

// Every quad handed over, as bytes, and a marker for each end of a triangle.
class RecordingSink final : public QuadSink {
public:
    explicit RecordingSink(const AttributeList& attributes) : attributes_(attributes) {}
    void shadeQuad(const Quad& quad) override {
        std::vector<unsigned char> bytes;
        const auto append = [&bytes](const void* data, std::size_t size) {
            const auto* begin = static_cast<const unsigned char*>(data);
            bytes.insert(bytes.end(), begin, begin + size);
        };
        append(&quad.x, sizeof quad.x);
        append(&quad.y, sizeof quad.y);
        append(&quad.mask, sizeof quad.mask);
        append(quad.z, sizeof quad.z);
        // Only the interpolated attributes: the others are whatever each walk left there.
        for (int u = 0; u < attributes_.count; ++u)
            append(quad.attr[attributes_.used[u]], sizeof quad.attr[0]);
        record.insert(record.end(), bytes.begin(), bytes.end());
        std::vector<unsigned char>& at = quads[{quad.y, quad.x}];
        at.insert(at.end(), bytes.begin(), bytes.end());
        for (int p = 0; p < 4; ++p)
            if (quad.mask & (1u << p)) covered.insert({quad.y + (p >> 1), quad.x + (p & 1)});
    }
    void endTriangle() override { record.push_back(0xEE); }

    std::vector<unsigned char> record;  // in the order handed over
    // Each quad by its place; a quad handed over twice would show as twice its bytes.
    std::map<std::pair<int, int>, std::vector<unsigned char>> quads;
    std::set<std::pair<int, int>> covered;  // the pixels, (y, x)

private:
    const AttributeList& attributes_;
};

// A random triangle inside or around a clip, with its attribute set.
struct ClippedTriangle {
    RasterVertex v[3];
    ScreenPoint points[3];
    AttributeMask attributes;
    PixelRect clip;
    D3DCULL cull;
};

class RandomTriangles {
public:
    explicit RandomTriangles(unsigned seed) : random_(seed) {}

    ClippedTriangle next(int trial) {
        std::uniform_real_distribution<float> position(-20.0f, 90.0f), rhw(0.05f, 4.0f),
            value(-100.0f, 100.0f);
        ClippedTriangle c;
        for (RasterVertex& vertex : c.v) {
            vertex.x = position(random_);
            vertex.y = position(random_);
            vertex.z = value(random_) / 100.0f;
            // Some triangles at one depth (screen passes), most with perspective.
            vertex.rhw = trial % 4 == 0 ? 1.0f : rhw(random_);
            for (float& a : vertex.attr) a = value(random_);
        }
        // Thin slivers too, whose rows hold a quad or two, and corners on whole pixels, whose
        // edges run through pixel centres (where the fill rule decides).
        if (trial % 5 == 0) c.v[2].x = c.v[1].x + 0.3f;
        if (trial % 3 == 1)
            for (RasterVertex& vertex : c.v) {
                vertex.x = std::round(vertex.x);
                vertex.y = std::round(vertex.y);
            }
        for (int i = 0; i < 3; ++i) c.points[i] = c.v[i];
        c.attributes = (static_cast<AttributeMask>(random_()) << 32 | random_()) &
                       attributeRange(0, kMaxAttributes);
        const int left = static_cast<int>(random_() % 8), top = static_cast<int>(random_() % 8);
        c.clip = {left, top, left + 1 + static_cast<int>(random_() % 72),
                  top + 1 + static_cast<int>(random_() % 72)};
        c.cull = static_cast<D3DCULL>(D3DCULL_NONE + trial % 3);
        return c;
    }

private:
    std::mt19937 random_;
};

constexpr std::uint32_t kCorners[3] = {0, 1, 2};

TEST(QuadWalk, Avx2MatchesSse2) {
    if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "no AVX2 on this processor";
    RandomTriangles triangles(11);
    int drawn = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const ClippedTriangle c = triangles.next(trial);
        TriangleSetup setup;
        if (!setUpTriangle(c.points, kCorners, c.cull, c.clip, setup)) continue;
        const AttributeList attributes(c.attributes);
        RecordingSink sse2(attributes), avx2(attributes);
        walkQuadsSse2(setup, c.v, attributes, c.clip, sse2);
        walkQuadsAvx2(setup, c.v, attributes, c.clip, avx2);
        ASSERT_EQ(sse2.record, avx2.record) << "trial " << trial;
        drawn += sse2.record.empty() ? 0 : 1;
    }
    EXPECT_GT(drawn, 1000);  // most triangles produced quads
}

// A triangle set up once for the whole clip and walked in tiles (of odd sizes too, as a clip
// with an odd edge leaves them) hands over each quad once, with the bits of the walk over the
// whole clip: each tile's edge values start from the setup's exactly.
TEST(QuadWalk, TilesOfATriangleMatchTheWholeWalk) {
    const bool avx2 = __builtin_cpu_supports("avx2");
    RandomTriangles triangles(23);
    const int tileSides[] = {2, 6, 16, 64};
    int drawn = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const ClippedTriangle c = triangles.next(trial);
        TriangleSetup setup;
        if (!setUpTriangle(c.points, kCorners, c.cull, c.clip, setup)) continue;
        const AttributeList attributes(c.attributes);
        const auto walk = avx2 && trial % 2 == 0 ? walkQuadsAvx2 : walkQuadsSse2;
        RecordingSink whole(attributes), tiled(attributes);
        walk(setup, c.v, attributes, c.clip, whole);
        const int side = tileSides[trial % 4];
        for (int y = c.clip.top & ~1; y < c.clip.bottom; y += side)
            for (int x = c.clip.left & ~1; x < c.clip.right; x += side) {
                const PixelRect tile{std::max(x, c.clip.left), std::max(y, c.clip.top),
                                     std::min(x + side, c.clip.right),
                                     std::min(y + side, c.clip.bottom)};
                walk(setup, c.v, attributes, tile, tiled);
            }
        ASSERT_EQ(whole.quads, tiled.quads) << "trial " << trial << ", tiles of " << side;
        drawn += whole.quads.empty() ? 0 : 1;
    }
    EXPECT_GT(drawn, 700);
}

// The pixels the walk covers are those whose centres pass every edge by the fill rule, counted
// here pixel by pixel over the clip: the setup's bounds leave out none.
TEST(QuadWalk, CoverageFollowsTheFillRuleAtTheBounds) {
    RandomTriangles triangles(37);
    int drawn = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const ClippedTriangle c = triangles.next(trial);
        std::set<std::pair<int, int>> expected;
        SubpixelPoint p[3];
        for (int i = 0; i < 3; ++i) p[i] = snapToSubpixels(c.points[i]);
        const std::int64_t area =
            (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
        const bool culled =
            (c.cull == D3DCULL_CW && area > 0) || (c.cull == D3DCULL_CCW && area < 0);
        if (area != 0 && !culled) {
            if (area < 0) std::swap(p[1], p[2]);
            for (int y = c.clip.top; y < c.clip.bottom; ++y)
                for (int x = c.clip.left; x < c.clip.right; ++x) {
                    bool inside = true;
                    for (int e = 0; e < 3; ++e) {
                        const SubpixelPoint from = p[(e + 1) % 3], to = p[(e + 2) % 3];
                        const std::int64_t dx = to.x - from.x, dy = to.y - from.y;
                        const std::int64_t value =
                            dx * (y * kSubpixel - from.y) - dy * (x * kSubpixel - from.x);
                        // Pixel centres on an edge belong to top and left edges only.
                        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
                        inside = inside && (value > 0 || (value == 0 && topLeft));
                    }
                    if (inside) expected.insert({y, x});
                }
        }
        const AttributeList attributes(c.attributes);
        RecordingSink sink(attributes);
        TriangleSetup setup;
        if (setUpTriangle(c.points, kCorners, c.cull, c.clip, setup))
            walkQuadsSse2(setup, c.v, attributes, c.clip, sink);
        ASSERT_EQ(sink.covered, expected) << "trial " << trial;
        drawn += expected.empty() ? 0 : 1;
    }
    EXPECT_GT(drawn, 1000);
}

}  // namespace
}  // namespace tessera::test
