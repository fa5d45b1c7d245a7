#pragma once
// The level kernels for W lanes (W / 4 quads) a call, written once in the compiler's generic
// vectors and included by the files built for the instruction sets that suit a width:
// level_lanes_avx2.cpp (eight lanes) and level_lanes_avx512.cpp (sixteen). The operations are
// those of the four-lane kernels in level_lanes_kernel.h on the same values in the same order,
// so every build gives the same bits. Everything here has internal linkage, so each build
// keeps its own copy.
#include <immintrin.h>

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/d3d9/kernels/level_lanes.h"

namespace platform::d3d9 {
namespace {

// The vector types of W lanes. typedef, not using: g++ drops a dependent vector_size from an
// alias declaration; and a struct of their own, so that Wide's members see them as dependent
// types rather than as their element types.
template <int W>
struct WideTypes {
    typedef float F __attribute__((vector_size(4 * W)));
    typedef std::int32_t I __attribute__((vector_size(4 * W)));
    typedef std::uint32_t U __attribute__((vector_size(4 * W)));
    typedef std::uint64_t Pairs __attribute__((vector_size(8 * W)));
    typedef std::uint64_t HalfPairs __attribute__((vector_size(4 * W)));
};

template <int W>
struct Wide {
    using F = typename WideTypes<W>::F;
    using I = typename WideTypes<W>::I;
    using U = typename WideTypes<W>::U;
    using Pairs = typename WideTypes<W>::Pairs;
    using HalfPairs = typename WideTypes<W>::HalfPairs;

    // Whether every lane of a comparison's result is set.
    static bool all(I mask) {
        if constexpr (W == 8) {
            return _mm256_movemask_epi8(reinterpret_cast<__m256i>(mask)) == -1;
        } else {
            static_assert(W == 16);
            return _mm512_cmpeq_epi32_mask(reinterpret_cast<__m512i>(mask),
                                           _mm512_set1_epi32(-1)) == 0xFFFF;
        }
    }

    // Lane `corner` of each quad in all four of its lanes.
    static I spreadMask(int corner) {
        I mask{};
        for (int lane = 0; lane < W; ++lane) mask[lane] = (lane & ~3) + corner;
        return mask;
    }

    // Lanes 2 and 3 of each quad: its lower pixels.
    static I lowerPixels() {
        I lanes{};
        for (int lane = 0; lane < W; ++lane) lanes[lane] = (lane & 2) ? -1 : 0;
        return lanes;
    }

    // Lane index[l] of v in each lane l (indices in [0, W)); the compilers' own shuffles of a
    // variable mask differ, the instructions do not.
    template <typename V>
    static V permute(V v, I index) {
        if constexpr (W == 8) {
            return reinterpret_cast<V>(_mm256_permutevar8x32_epi32(
                reinterpret_cast<__m256i>(v), reinterpret_cast<__m256i>(index)));
        } else {
            static_assert(W == 16);
            // The zero-masked form, as with the gathers below.
            return reinterpret_cast<V>(_mm512_maskz_permutexvar_epi32(
                0xFFFF, reinterpret_cast<__m512i>(index), reinterpret_cast<__m512i>(v)));
        }
    }

    template <typename V, typename T>
    static V loadAs(const T* p) {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    // W values from p: floats, ints or texel bits.
    static F load(const float* p) { return loadAs<F>(p); }
    static I load(const std::int32_t* p) { return loadAs<I>(p); }
    static U load(const std::uint32_t* p) { return loadAs<U>(p); }

    static void store(float* p, F v) { std::memcpy(p, &v, sizeof v); }

    static I floor(F x) {
        // Added as unsigned: out-of-range lanes (whose results the callers drop) wrap.
        const I truncated = __builtin_convertvector(x, I);
        return reinterpret_cast<I>(reinterpret_cast<U>(truncated) +
                                   reinterpret_cast<U>(x < __builtin_convertvector(truncated, F)));
    }

    static F limit(F value, DWORD address) {
        if (address == D3DTADDRESS_WRAP) {
            const F magnitude = reinterpret_cast<F>(reinterpret_cast<I>(value) & 0x7FFFFFFF);
            const I finite = magnitude <= FLT_MAX;
            const I whole = magnitude >= 8388608.0f;
            const F floored = whole ? value : __builtin_convertvector(floor(value), F);
            return reinterpret_cast<F>(finite & reinterpret_cast<I>(value - floored));
        }
        const F number = reinterpret_cast<F>((value == value) & reinterpret_cast<I>(value));
        return clampLanes(number, -2.0f, 3.0f);
    }

    // v < high ? v : high, then that > low ? it : low, through the min and max instructions,
    // which compute just that (g++ leaves the conditional forms as comparisons and blends).
    static F clampLanes(F v, float low, float high) {
        if constexpr (W == 8) {
            const __m256 smaller = _mm256_min_ps(reinterpret_cast<__m256>(v), _mm256_set1_ps(high));
            return reinterpret_cast<F>(_mm256_max_ps(smaller, _mm256_set1_ps(low)));
        } else {
            static_assert(W == 16);
            // The zero-masked forms, as with the gathers below.
            const __m512 smaller =
                _mm512_maskz_min_ps(0xFFFF, reinterpret_cast<__m512>(v), _mm512_set1_ps(high));
            return reinterpret_cast<F>(_mm512_maskz_max_ps(0xFFFF, smaller, _mm512_set1_ps(low)));
        }
    }

    static F quantise(F f) {
        const F scaled = f * 256.0f + 0.5f;
        return __builtin_convertvector(__builtin_convertvector(scaled, I), F) * (1.0f / 256.0f);
    }

    static I address(I i, int size, DWORD address) {
        const I below = i < 0;
        const I above = i > size - 1;
        switch (address) {
        case D3DTADDRESS_WRAP:
            return i + (below & size) - (above & size);
        case D3DTADDRESS_BORDER:
            return i | below | above;
        default:
            return above ? I{} + (size - 1) : i & ~below;
        }
    }

    // Texel bits of W lanes and the mask of those that read the border colour.
    struct Texels {
        I bits, border;
    };

    static Texels withBorder(const LevelTexels& level, U texels, I border) {
        return {border ? I{} + static_cast<std::int32_t>(level.borderBits)
                       : reinterpret_cast<I>(texels),
                border};
    }

    // The texels at addressed (x, y); -1 in either reads the border colour. Only BORDER
    // addressing gives -1: without it the texels are read as they are.
    static Texels fetch(const LevelTexels& level, I x, I y) {
        if (level.addressU != D3DTADDRESS_BORDER && level.addressV != D3DTADDRESS_BORDER)
            return {reinterpret_cast<I>(texelsAt(level, y * level.width + x)), I{}};
        const I border = (x | y) >> 31;
        const I xs = x & ~border, ys = y & ~border;
        return withBorder(level, texelsAt(level, ys * level.width + xs), border);
    }

    // The texels at `index` (y * width + x) of every lane. Levels hold fewer than 2^31
    // texels, so indices are never negative and widen as unsigned values (no sign extension).
    // Sixteen lanes read through hardware gathers, eight one by one (which measured faster
    // there).
    static U texelsAt(const LevelTexels& level, I index) {
        if constexpr (W == 16) {
            // The masked forms: the plain ones start from an undefined vector, which g++ 12
            // warns of.
            return reinterpret_cast<U>(_mm512_mask_i32gather_epi32(
                _mm512_setzero_si512(), 0xFFFF, reinterpret_cast<__m512i>(index), level.texels, 4));
        } else {
            U texels;
            for (int lane = 0; lane < W; ++lane)
                texels[lane] = level.texels[static_cast<std::uint32_t>(index[lane])];
            return texels;
        }
    }

    // The values at `index` (the left ones) and index + 1 (the right ones) of `texels` for every
    // lane; indices are never negative, as in texelsAt.
    struct PairTexels {
        U left, right;
    };

    static PairTexels pairsAt(const std::uint32_t* texels, I index) {
        if constexpr (W == 16) {
            const __m512i all = reinterpret_cast<__m512i>(index);
            const auto gather = [&](__m256i half) {
                return _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), 0xFF, half, texels, 4);
            };
            const __m512i low = gather(_mm512_maskz_extracti64x4_epi64(0xF, all, 0));
            const __m512i high = gather(_mm512_maskz_extracti64x4_epi64(0xF, all, 1));
            Pairs pairs;
            std::memcpy(&pairs, &low, sizeof low);
            std::memcpy(reinterpret_cast<char*>(&pairs) + sizeof low, &high, sizeof high);
            return {__builtin_convertvector(pairs, U), __builtin_convertvector(pairs >> 32, U)};
        } else {
            static_assert(W == 8);
            // Each pair read into half a register, lanes 0, 1, 4 and 5 in one register and
            // 2, 3, 6 and 7 in another: one shuffle then takes the left texels of all eight
            // lanes, another the right ones.
            const auto pair = [&](int lane) {
                return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                    texels + static_cast<std::uint32_t>(index[lane])));
            };
            const auto two = [&](int lane) {
                return _mm_castsi128_ps(_mm_unpacklo_epi64(pair(lane), pair(lane + 1)));
            };
            const __m256 first = _mm256_set_m128(two(4), two(0));
            const __m256 second = _mm256_set_m128(two(6), two(2));
            return {reinterpret_cast<U>(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))),
                    reinterpret_cast<U>(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)))};
        }
    }

    // The 64-bit pair of texels at (x, y), (x + 1, y).
    static std::uint64_t pairAt(const LevelTexels& level, std::int32_t x, std::int32_t y) {
        std::uint64_t pair;
        std::memcpy(&pair,
                    level.texels +
                        static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) +
                        static_cast<std::size_t>(x),
                    sizeof pair);
        return pair;
    }

    struct Channels {
        F c[4];  // red, green, blue, alpha
    };

    // Byte `B` of every lane, the others cleared: one byte shuffle rather than a shift and a
    // mask. An index byte with its top bit set gives 0.
    template <int B>
    static U byteOf(U bits) {
        U index{};
        for (int lane = 0; lane < W; ++lane)
            index[lane] = 0x80808000u | static_cast<std::uint32_t>(4 * (lane & 3) + B);
        if constexpr (W == 8) {
            return reinterpret_cast<U>(_mm256_shuffle_epi8(reinterpret_cast<__m256i>(bits),
                                                           reinterpret_cast<__m256i>(index)));
        } else {
            static_assert(W == 16);
            return reinterpret_cast<U>(_mm512_shuffle_epi8(reinterpret_cast<__m512i>(bits),
                                                           reinterpret_cast<__m512i>(index)));
        }
    }

    // Texel bits as channels, alpha as the bits have it: each byte times 1/255.
    static Channels unpackBits(U bits) {
        const auto channel = [](U byte) {
            return __builtin_convertvector(reinterpret_cast<I>(byte), F) * (1.0f / 255.0f);
        };
        return {{channel(byteOf<2>(bits)), channel(byteOf<1>(bits)), channel(bits & 0xFF),
                 channel(bits >> 24)}};
    }

    static Channels unpack(const LevelTexels& level, const Texels& texels) {
        Channels out = unpackBits(reinterpret_cast<U>(texels.bits));
        if (level.opaque) out.c[3] = texels.border ? out.c[3] : F{} + 1.0f;
        return out;
    }

    static Channels mix(const Channels& a, const Channels& b, F t) {
        Channels out;
        for (int k = 0; k < 4; ++k) out.c[k] = a.c[k] + (b.c[k] - a.c[k]) * t;
        return out;
    }

    static void store(const Channels& colours, const LaneRows& out) {
        for (int k = 0; k < 4; ++k) store(out.channel[k], colours.c[k]);
    }

    // Whether each quad's four lanes read the 2x2 texels (x, y) .. (x + 1, y + 1) in quad order
    // at addressed (column, row), none of them the border, as a copy of a texture to a screen
    // of its size does.
    static bool readsBlocks(I column, I row) {
        const I x = permute(column, spreadMask(0)), y = permute(row, spreadMask(0));
        I right{}, below{};  // 1 in the lanes one texel right of and below the quad's first
        for (int lane = 0; lane < W; ++lane) {
            right[lane] = lane & 1;
            below[lane] = (lane >> 1) & 1;
        }
        return all((column == x + right) & (row == y + below) & (x >= 0) & (y >= 0));
    }

    // The texels of lanes that read such blocks: each quad's two rows from two pair reads
    // rather than four single ones.
    static Texels blockTexels(const LevelTexels& level, I column, I row) {
        HalfPairs pairs;
        for (int q = 0; q < W / 4; ++q) {
            pairs[2 * q] = pairAt(level, column[4 * q], row[4 * q]);
            pairs[2 * q + 1] = pairAt(level, column[4 * q], row[4 * q] + 1);
        }
        return {reinterpret_cast<I>(pairs), I{}};
    }

    // Each kernel is flattened into one function, so that its vectors stay in registers.
    [[gnu::flatten]] static void point(const LevelTexels& level, const float* u, const float* v,
                                       const LaneRows& out) {
        const F tu = limit(load(u), level.addressU) * static_cast<float>(level.width);
        const F tv = limit(load(v), level.addressV) * static_cast<float>(level.height);
        const I x = address(floor(tu), level.width, level.addressU);
        const I y = address(floor(tv), level.height, level.addressV);
        store(unpack(level, fetch(level, x, y)), out);
    }

    // What bilinear filtering needs before it reads texels, as setUpBilinear; the addressed
    // columns and rows come later, only for the groups that need them (see Addressed).
    struct Setup {
        I x, y;    // column of the left and row of the top texels, before addressing
        F wx, wy;  // weights of the right and bottom texels
        bool readsRight, readsBelow;
    };

    static Setup setUp(const LevelTexels& level, const float* u, const float* v) {
        const F tu = limit(load(u), level.addressU) * static_cast<float>(level.width);
        const F tv = limit(load(v), level.addressV) * static_cast<float>(level.height);
        const F fu = tu - 0.5f, fv = tv - 0.5f;
        Setup s;
        s.x = floor(fu);
        s.y = floor(fv);
        s.wx = quantise(fu - __builtin_convertvector(s.x, F));
        s.wy = quantise(fv - __builtin_convertvector(s.y, F));
        s.readsRight = !all(s.wx == 0.0f);
        s.readsBelow = !all(s.wy == 0.0f);
        return s;
    }

    // The addressed columns of the left and right texels and rows of the top and bottom ones.
    struct Addressed {
        I x0, x1, y0, y1;
        bool readsPairs;  // every lane's x and x + 1 lie inside the level: both from one read
        // Otherwise, with CLAMP across a level at least two texels wide: each lane's two texels
        // lie in the pair at its x clamped to the level (see clampedPairRow).
        bool readsClampedPairs;
        // Each quad's four lanes read the same 2x2 texels (a magnified quad): the texels are
        // loaded and unpacked once per quad.
        bool sharesFootprints;
    };

    static Addressed addressed(const LevelTexels& level, const Setup& s) {
        Addressed a;
        a.x0 = address(s.x, level.width, level.addressU);
        a.x1 = address(s.x + 1, level.width, level.addressU);
        a.y0 = address(s.y, level.height, level.addressV);
        a.y1 = address(s.y + 1, level.height, level.addressV);
        a.readsPairs = s.readsRight && all((s.x >= 0) & (s.x < level.width - 1));
        a.readsClampedPairs = s.readsRight && !a.readsPairs &&
                              level.addressU == D3DTADDRESS_CLAMP && level.width >= 2;
        a.sharesFootprints =
            all((s.x == permute(s.x, spreadMask(0))) & (s.y == permute(s.y, spreadMask(0))));
        return a;
    }

    // The left and right texels of one row.
    struct Row {
        Texels left, right;
    };

    // Pairs at (x, y), (x + 1, y) of every lane, for lanes whose x and x + 1 lie inside the
    // level; BORDER rows (-1) read the border colour.
    static Row pairRow(const LevelTexels& level, I x, I y) {
        if (level.addressV != D3DTADDRESS_BORDER) {
            const PairTexels pairs = pairsAt(level.texels, y * level.width + x);
            return {{reinterpret_cast<I>(pairs.left), I{}},
                    {reinterpret_cast<I>(pairs.right), I{}}};
        }
        const I border = y >> 31;
        const I ys = y & ~border;
        const PairTexels pairs = pairsAt(level.texels, ys * level.width + x);
        return {withBorder(level, pairs.left, border), withBorder(level, pairs.right, border)};
    }

    // The texels x0 and x1 of every lane under CLAMP across, from the pair at x clamped to
    // [0, width - 2]: a lane left of the level takes the pair's left texel twice, one at or
    // right of its last column the right texel twice, as addressing clamps both columns.
    static Row clampedPairRow(const LevelTexels& level, const Setup& s, I y) {
        const std::int32_t last = level.width - 2;
        const I column = s.x < 0 ? I{} : (s.x > last ? I{} + last : s.x);
        const Row row = pairRow(level, column, y);
        return {{s.x > last ? row.right.bits : row.left.bits, row.left.border},
                {s.x < 0 ? row.left.bits : row.right.bits, row.right.border}};
    }

    static Row loadRow(const LevelTexels& level, const Setup& s, const Addressed& a, I y) {
        if (a.readsPairs) return pairRow(level, s.x, y);
        if (a.readsClampedPairs) return clampedPairRow(level, s, y);
        return {fetch(level, a.x0, y), s.readsRight ? fetch(level, a.x1, y) : Texels{}};
    }

    static Channels filterRow(const LevelTexels& level, const Setup& s, const Row& row) {
        const Channels left = unpack(level, row.left);
        return s.readsRight ? mix(left, unpack(level, row.right), s.wx) : left;
    }

    // The filter's vertical step: the upper row alone where no lane reads below, otherwise
    // mixed by wy with the lower row, which `lower` reads only then.
    template <typename LowerRow>
    static void storeRows(const Setup& s, const LaneRows& out, const Channels& upper,
                          LowerRow lower) {
        if (!s.readsBelow) {
            store(upper, out);
            return;
        }
        store(mix(upper, lower(), s.wy), out);
    }

    // Quads whose lanes share their footprint: each quad's top and bottom pairs are read and
    // unpacked once, as lanes [top left, top right, bottom left, bottom right] of the quad,
    // and spread over its four lanes.
    static void bilinearShared(const LevelTexels& level, const Setup& s, const Addressed& a,
                               const LaneRows& out) {
        HalfPairs pairs;
        for (int q = 0; q < W / 4; ++q) {
            const int lane = 4 * q;
            pairs[2 * q] = pairAt(level, s.x[lane], a.y0[lane] & ~(a.y0[lane] >> 31));
            pairs[2 * q + 1] = pairAt(level, s.x[lane], a.y1[lane] & ~(a.y1[lane] >> 31));
        }
        const I bottomLanes = lowerPixels();  // which take the bottom pair
        const I quadStart = spreadMask(0);
        const I border = (permute(a.y1 >> 31, quadStart) & bottomLanes) |
                         (permute(a.y0 >> 31, quadStart) & ~bottomLanes);
        const Channels corners =
            unpack(level, withBorder(level, reinterpret_cast<U>(pairs), border));
        Channels spread[4];
        for (int corner = 0; corner < 4; ++corner)
            for (int k = 0; k < 4; ++k)
                spread[corner].c[k] = permute(corners.c[k], spreadMask(corner));
        store(mix(mix(spread[0], spread[1], s.wx), mix(spread[2], spread[3], s.wx), s.wy), out);
    }

    // Lane offsets within a group of neighbouring quads on one row of quads: quad q's pixels
    // sit in columns 2q and 2q + 1 and in rows 0 and 1.
    static I spanColumns() {
        I columns{};
        for (int lane = 0; lane < W; ++lane) columns[lane] = 2 * (lane >> 2) + (lane & 1);
        return columns;
    }

    static I spanRows() {
        I rows{};
        for (int lane = 0; lane < W; ++lane) rows[lane] = (lane >> 1) & 1;
        return rows;
    }

    // Whether the group's quads lie side by side on one row of quads and read the texels under
    // them one texel a pixel (a copy or blur pass at the source's size), wholly inside the
    // level: lane (column c, row r) reads texel (x + c, y + r) left and top, so every texel row
    // the filter reads is one span of W / 2 texels (one more where the right texels are read)
    // and no addressing applies.
    static bool readsSpan(const LevelTexels& level, const Setup& s) {
        const std::int32_t x = s.x[0], y = s.y[0];
        // Lane 1 one texel right of lane 0 first: the quick test that most other groups fail.
        return s.x[1] == x + 1 && x >= 0 && y >= 0 &&
               x <= level.width - W / 2 - (s.readsRight ? 1 : 0) &&
               y <= level.height - 2 - (s.readsBelow ? 1 : 0) &&
               all((s.x == x + spanColumns()) & (s.y == y + spanRows()));
    }

    // The texels of a group that reads spans, at (x + column, y + row) for each lane's column
    // and row in the group: quad q's pairs from rows y and y + 1 at column x + 2q, each row's
    // W / 2 texels from one read.
    static Texels spanBlock(const LevelTexels& level, std::int32_t x, std::int32_t y) {
        const std::uint32_t* top =
            level.texels + static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) +
            static_cast<std::size_t>(x);
        const std::uint32_t* bottom = top + level.width;
        if constexpr (W == 16) {
            // Masked loads of the first eight lanes (the plain widening forms start from an
            // undefined vector, which g++ 12 warns of).
            const __m512i upper = _mm512_maskz_loadu_epi32(0xFF, top);
            const __m512i lower = _mm512_maskz_loadu_epi32(0xFF, bottom);
            const __m512i order = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
            return {reinterpret_cast<I>(_mm512_permutex2var_epi64(upper, order, lower)), I{}};
        } else {
            static_assert(W == 8);
            const __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
            const __m128i lower = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
            return {reinterpret_cast<I>(_mm256_set_m128i(_mm_unpackhi_epi64(upper, lower),
                                                         _mm_unpacklo_epi64(upper, lower))),
                    I{}};
        }
    }

    // One row of the filter from the span rows y and y + 1: the left texels, mixed with the
    // right ones by wx where they are read.
    template <bool readsRight>
    static Channels filterSpan(const LevelTexels& level, const Setup& s, std::int32_t x,
                               std::int32_t y) {
        const Channels left = unpack(level, spanBlock(level, x, y));
        if constexpr (!readsRight)
            return left;
        else
            return mix(left, unpack(level, spanBlock(level, x + 1, y)), s.wx);
    }

    template <bool readsRight, bool readsBelow>
    static void bilinearSpan(const LevelTexels& level, const Setup& s, const LaneRows& out) {
        const std::int32_t x = s.x[0], y = s.y[0];
        const Channels upper = filterSpan<readsRight>(level, s, x, y);
        if constexpr (!readsBelow)
            store(upper, out);
        else
            store(mix(upper, filterSpan<readsRight>(level, s, x, y + 1), s.wy), out);
    }

    // A group that reads spans; the filter's arithmetic is that of the other paths. Each
    // combination of the farther texels read has code of its own, kept in registers.
    static void bilinearSpan(const LevelTexels& level, const Setup& s, const LaneRows& out) {
        if (s.readsRight)
            s.readsBelow ? bilinearSpan<true, true>(level, s, out)
                         : bilinearSpan<true, false>(level, s, out);
        else
            s.readsBelow ? bilinearSpan<false, true>(level, s, out)
                         : bilinearSpan<false, false>(level, s, out);
    }

    // Whether every lane filters between the same two texel rows y and y + 1, and between
    // columns that lie within W / 2 texels from the first lane's left column, all inside the
    // level: as quads of a pass that magnifies a level read them. The W / 2 texels of both
    // rows then hold every texel the group reads.
    static bool readsRowPair(const LevelTexels& level, const Setup& s) {
        const std::int32_t x = s.x[0], y = s.y[0];
        if (x < 0 || y < 0 || x > level.width - W / 2 || y > level.height - 2) return false;
        const U offsets = reinterpret_cast<U>(s.x - x);  // negative ones wrap to large
        return all((s.y == y) & (offsets <= static_cast<std::uint32_t>(W / 2 - 2)));
    }

    // A group that reads a row pair: the W / 2 texels of rows y and y + 1 from the first
    // lane's left column are read and unpacked once, as lanes [top row | bottom row], and each
    // lane takes its four texels from them. The arithmetic is that of the other paths, where
    // mixing with a weight of 0 leaves the nearer texels as they are.
    static void bilinearRowPair(const LevelTexels& level, const Setup& s, const LaneRows& out) {
        const std::int32_t x = s.x[0], y = s.y[0];
        const std::uint32_t* top =
            level.texels + static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) +
            static_cast<std::size_t>(x);
        const std::uint32_t* bottom = top + level.width;
        I rows;
        if constexpr (W == 16) {
            rows = reinterpret_cast<I>(_mm512_maskz_inserti64x4(
                0xFF, _mm512_maskz_loadu_epi32(0xFF, top),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom)), 1));
        } else {
            static_assert(W == 8);
            rows = reinterpret_cast<I>(
                _mm256_set_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom)),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(top))));
        }
        const Channels texels = unpack(level, {rows, I{}});
        const I left = s.x - x, right = left + 1;
        Channels upper, lower;
        for (int k = 0; k < 4; ++k) {
            const F topLeft = permute(texels.c[k], left), topRight = permute(texels.c[k], right);
            const F bottomLeft = permute(texels.c[k], left + W / 2),
                    bottomRight = permute(texels.c[k], right + W / 2);
            upper.c[k] = topLeft + (topRight - topLeft) * s.wx;
            lower.c[k] = bottomLeft + (bottomRight - bottomLeft) * s.wx;
        }
        store(mix(upper, lower, s.wy), out);
    }

    // Whether the upper pixels of every quad in the group filter between texel rows y and
    // y + 1, the lower ones between rows y' and y' + 1, and every lane between columns that lie
    // within 2W texels from the first lane's left column, all inside the level: as the taps of
    // a pass that shrinks a level read them (a 4:1 down-sampling pass reads every fourth pair
    // of texels on every fourth row). The 2W texels of those four rows then hold every texel
    // the group reads.
    static bool readsWindow(const LevelTexels& level, const Setup& s) {
        const std::int32_t x = s.x[0], upper = s.y[0], lower = s.y[2];
        if (x < 0 || x > level.width - 2 * W || upper < 0 || lower < 0 ||
            upper > level.height - 2 || lower > level.height - 2)
            return false;
        const U offsets = reinterpret_cast<U>(s.x - x);  // negative ones wrap to large
        const I rows = lowerPixels() ? I{} + lower : I{} + upper;
        return all((s.y == rows) & (offsets <= static_cast<std::uint32_t>(2 * W - 2)));
    }

    // 2W texels of one row of a window.
    struct WindowRow {
        U first, second;
    };

    static WindowRow windowRow(const LevelTexels& level, std::int32_t x, std::int32_t y) {
        const std::uint32_t* at =
            level.texels + static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) +
            static_cast<std::size_t>(x);
        return {load(at), load(at + W)};
    }

    // Texel index[l] (in [0, 2W)) of `row` in each lane l.
    static U windowTexels(const WindowRow& row, I index) {
        if constexpr (W == 16) {
            // The zero-masked form, as with the gathers above.
            return reinterpret_cast<U>(_mm512_maskz_permutex2var_epi32(
                0xFFFF, reinterpret_cast<__m512i>(row.first), reinterpret_cast<__m512i>(index),
                reinterpret_cast<__m512i>(row.second)));
        } else {
            return index > W - 1 ? permute(row.second, index) : permute(row.first, index);
        }
    }

    // The texels at column offset `index` of the upper pixels' row `upper` and the lower
    // pixels' row `lower`.
    static Texels windowCorner(const WindowRow& upper, const WindowRow& lower, I index) {
        return {reinterpret_cast<I>(lowerPixels() ? windowTexels(lower, index)
                                                  : windowTexels(upper, index)),
                I{}};
    }

    // One row of the filter from a window's rows: the left texels, mixed with the right ones
    // by wx where they are read.
    static Channels filterWindow(const LevelTexels& level, const Setup& s, const WindowRow& upper,
                                 const WindowRow& lower, I left) {
        const Channels texels = unpack(level, windowCorner(upper, lower, left));
        if (!s.readsRight) return texels;
        return mix(texels, unpack(level, windowCorner(upper, lower, left + 1)), s.wx);
    }

    // A group that reads a window; the arithmetic is that of the other paths. Always inlined:
    // both bilinear kernels take this path, and g++ would otherwise keep a copy they call.
    [[gnu::always_inline]] static void bilinearWindow(const LevelTexels& level, const Setup& s,
                                                      const LaneRows& out) {
        const std::int32_t x = s.x[0], upper = s.y[0], lower = s.y[2];
        const I left = s.x - x;
        const Channels top =
            filterWindow(level, s, windowRow(level, x, upper), windowRow(level, x, lower), left);
        storeRows(s, out, top, [&] {
            return filterWindow(level, s, windowRow(level, x, upper + 1),
                                windowRow(level, x, lower + 1), left);
        });
    }

    // The four texels of each lane's footprint, from the level's footprints.
    struct Footprint {
        U topLeft, topRight, bottomLeft, bottomRight;
    };

    static Footprint footprintAt(const LevelTexels& level, const Setup& s) {
        // Limited to [-kFootprintMargin, size], the upper end first (a minimum, then a
        // maximum).
        const I right = s.x > level.width ? I{} + level.width : s.x;
        const I x = right < -kFootprintMargin ? I{} - kFootprintMargin : right;
        const I lower = s.y > level.height ? I{} + level.height : s.y;
        const I y = lower < -kFootprintMargin ? I{} - kFootprintMargin : lower;
        // Where each lane's entry starts (see levelFootprints).
        const I index = 4 * ((y + kFootprintMargin) * (level.width + 1 + kFootprintMargin) + x +
                             kFootprintMargin);
        if constexpr (W == 16) {
            // The top and bottom pairs of each entry through the pair gathers.
            const PairTexels top = pairsAt(level.footprints, index);
            const PairTexels bottom = pairsAt(level.footprints, index + 2);
            return {top.left, top.right, bottom.left, bottom.right};
        } else {
            static_assert(W == 8);
            // Each entry in one read, lanes l and l + 4 in one register, then transposed: the
            // entries' first values in one register, their second ones in another, and so on.
            const auto entries = [&](int lane) {
                const auto entry = [&](int at) {
                    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                        level.footprints + static_cast<std::uint32_t>(index[at])));
                };
                return _mm256_set_m128i(entry(lane + 4), entry(lane));
            };
            const __m256i e0 = entries(0), e1 = entries(1), e2 = entries(2), e3 = entries(3);
            const __m256i top01 = _mm256_unpacklo_epi32(e0, e1),
                          top23 = _mm256_unpacklo_epi32(e2, e3);
            const __m256i bottom01 = _mm256_unpackhi_epi32(e0, e1),
                          bottom23 = _mm256_unpackhi_epi32(e2, e3);
            return {reinterpret_cast<U>(_mm256_unpacklo_epi64(top01, top23)),
                    reinterpret_cast<U>(_mm256_unpackhi_epi64(top01, top23)),
                    reinterpret_cast<U>(_mm256_unpacklo_epi64(bottom01, bottom23)),
                    reinterpret_cast<U>(_mm256_unpackhi_epi64(bottom01, bottom23))};
        }
    }

    // One row of the filter from a footprint's left and right texels.
    static Channels footprintRow(const Setup& s, U left, U right) {
        const Channels texels = unpackBits(left);
        return s.readsRight ? mix(texels, unpackBits(right), s.wx) : texels;
    }

    // A group of a level with footprints; the arithmetic is that of the other paths.
    static void bilinearFootprints(const LevelTexels& level, const Setup& s, const LaneRows& out) {
        const Footprint f = footprintAt(level, s);
        storeRows(s, out, footprintRow(s, f.topLeft, f.topRight),
                  [&] { return footprintRow(s, f.bottomLeft, f.bottomRight); });
    }

    // The paths of the groups of screen passes: spans, row pairs and windows. False when the
    // group takes none of them.
    [[gnu::always_inline]] static bool bilinearPass(const LevelTexels& level, const Setup& s,
                                                    const LaneRows& out) {
        if (readsSpan(level, s)) {
            bilinearSpan(level, s, out);
            return true;
        }
        if (readsRowPair(level, s)) {
            bilinearRowPair(level, s, out);
            return true;
        }
        if (readsWindow(level, s)) {
            bilinearWindow(level, s, out);
            return true;
        }
        return false;
    }

    // The kernel for levels with footprints: the groups of screen passes as in bilinear, the
    // others from the footprints. Inlined into the loop over groups (groupsThen), as bilinear.
    [[gnu::flatten, gnu::always_inline]] static void bilinearFromFootprints(
        const LevelTexels& level, const float* u, const float* v, const LaneRows& out) {
        const Setup s = setUp(level, u, v);
        if (!bilinearPass(level, s, out)) bilinearFootprints(level, s, out);
    }

    // Inlined into the loop over groups (groupsThen), which then sets up what every group
    // shares once.
    [[gnu::flatten, gnu::always_inline]] static void bilinear(const LevelTexels& level,
                                                              const float* u, const float* v,
                                                              const LaneRows& out) {
        const Setup s = setUp(level, u, v);
        if (bilinearPass(level, s, out)) return;
        const Addressed a = addressed(level, s);
        if (!s.readsRight && readsBlocks(a.x0, a.y0)) {
            const Channels upper = unpack(level, blockTexels(level, a.x0, a.y0));
            storeRows(s, out, upper, [&] {
                return unpack(level, readsBlocks(a.x0, a.y1) ? blockTexels(level, a.x0, a.y1)
                                                             : fetch(level, a.x0, a.y1));
            });
            return;
        }
        if (a.readsPairs && s.readsBelow && a.sharesFootprints) {
            bilinearShared(level, s, a, out);
            return;
        }
        const Channels upper = filterRow(level, s, loadRow(level, s, a, a.y0));
        storeRows(s, out, upper, [&] { return filterRow(level, s, loadRow(level, s, a, a.y1)); });
    }
};

// A kernel of groups of quads: Q quads (4 * Q lanes) a call.
using GroupKernel = void (*)(const LevelTexels&, const float*, const float*, const LaneRows&);

// Runs `group` over as many groups of Q quads as fit, then `rest` over the quads left, all of it
// flattened into this function, however many kernels end with the same `rest`.
template <std::size_t Q, GroupKernel group, LevelQuadsFunction rest>
[[gnu::flatten]] void groupsThen(const LevelTexels& level, const float* u, const float* v,
                                 std::size_t quads, const LaneRows& out) {
    // Copies that the kernels' stores cannot alias, so that the level's fields and the rows
    // stay in registers from group to group.
    const LevelTexels local = level;
    const LaneRows rows = out;
    std::size_t q = 0;
    for (; q + Q <= quads; q += Q) group(local, u + 4 * q, v + 4 * q, rows.advanced(4 * q));
    if (q < quads) rest(local, u + 4 * q, v + 4 * q, quads - q, rows.advanced(4 * q));
}

// groupsThen with the bilinear kernel `plain`, or `footprinted` for a level with footprints.
template <std::size_t Q, GroupKernel plain, GroupKernel footprinted, LevelQuadsFunction rest>
void bilinearGroupsThen(const LevelTexels& level, const float* u, const float* v, std::size_t quads,
                        const LaneRows& out) {
    if (level.footprints)
        groupsThen<Q, footprinted, rest>(level, u, v, quads, out);
    else
        groupsThen<Q, plain, rest>(level, u, v, quads, out);
}

}  // namespace
}  // namespace platform::d3d9
