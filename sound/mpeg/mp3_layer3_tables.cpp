// The constant tables of layer III, built once per process in extended precision and stored
// as floats, and the Huffman decoding tables built from the standard's code words.
#include <cmath>
#include <cstdlib>

#include "sound/mpeg/mp3_layer3_huffman.h"
#include "sound/mpeg/mp3_layer3_state.h"

namespace sound::mpeg {
namespace {

using Real = long double;
constexpr Real kPi = 3.14159265358979323846264338327950288L;

// These are the linbits for each table_select, copied into tables.linbits.
constexpr int32_t kLinbits[32] = {0, 0, 0, 0, 0, 0, 0,  0,  0, 0, 0, 0, 0, 0, 0,  0,
                                  1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

// word holds the code right-aligned in its low `length` bits, and value is the leaf payload.
struct Code {
    int length;
    uint32_t word;
    uint32_t value;
};

// Adds a table of `bits` index bits for `codes` (all of them longer than `consumed` bits and
// sharing their first `consumed` bits) and returns its offset.
constexpr int32_t addLookup(Mp3Layer3Tables& tables, const Code* codes, int count, int consumed,
                            int bits) {
    // The table is appended at the current end of huffmanEntries. Sub-tables built by the
    // recursion follow it.
    const int32_t offset = tables.huffmanEntryCount;
    const int32_t size = 1 << bits;
    tables.huffmanEntryCount += size;
    uint32_t* entries = tables.huffmanEntries + offset;
    for (int i = 0; i < size; ++i) entries[i] = 0;
    for (int i = 0; i < count; ++i) {
        const int remaining = codes[i].length - consumed;
        // tail is the code's bits after the consumed prefix.
        const uint32_t tail = codes[i].word & ((1u << remaining) - 1);
        if (remaining <= bits) {
            // A code with `remaining` bits fills every entry whose top bits equal its tail. With
            // bits 3, remaining 2 and tail 10 in binary, that is entries 4 and 5.
            const uint32_t first = tail << (bits - remaining);
            for (uint32_t j = 0; j < (1u << (bits - remaining)); ++j) {
                // The leaf records only the bits this level uses, not the full code length.
                entries[first + j] = mp3HuffmanLeaf(codes[i].value, remaining);
            }
        }
    }
    // Codes longer than this level go to one sub-table per distinct prefix. A first pass finds
    // the prefixes that have any (and how many bits their sub-table needs), so that only those
    // are gathered.
    int longestBeyond[256] = {};
    for (int i = 0; i < count; ++i) {
        const int remaining = codes[i].length - consumed;
        if (remaining <= bits) continue;
        // The prefix is the next `bits` bits after those already consumed.
        const uint32_t prefix = (codes[i].word >> (remaining - bits)) & (size - 1);
        if (remaining - bits > longestBeyond[prefix]) longestBeyond[prefix] = remaining - bits;
    }
    Code longer[256];
    for (uint32_t prefix = 0; prefix < static_cast<uint32_t>(size); ++prefix) {
        if (longestBeyond[prefix] == 0) continue;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const int remaining = codes[i].length - consumed;
            if (remaining <= bits) continue;
            if (((codes[i].word >> (remaining - bits)) & (size - 1)) != prefix) continue;
            longer[n++] = codes[i];
        }
        // Sub-tables are at most 8 bits wide. Longer codes recurse into further levels.
        const int subBits = longestBeyond[prefix] < 8 ? longestBeyond[prefix] : 8;
        const int32_t sub = addLookup(tables, longer, n, consumed + bits, subBits);
        // The link entry overwrites the zero left in that slot, pointing at the sub-table just
        // appended.
        tables.huffmanEntries[offset + prefix] = mp3HuffmanLink(sub, subBits);
    }
    return offset;
}

constexpr Mp3HuffmanLookup buildLookup(Mp3Layer3Tables& tables, const uint32_t* packed, int count,
                                       int dimension) {
    Code codes[256];
    int longest = 0;
    for (int i = 0; i < count; ++i) {
        codes[i].length = static_cast<int>(packed[i] >> kHuffmanCodeLengthShift);
        codes[i].word = packed[i] & kHuffmanCodeMask;
        // For pair tables, entry i decodes to x = i / dimension and y = i % dimension, stored as x
        // << 4 | y. With dimension 16, i = 35 gives 0x23. Count1 tables (dimension 0) decode to i
        // itself.
        codes[i].value = dimension ? static_cast<uint32_t>((i / dimension) << 4 | (i % dimension))
                                   : static_cast<uint32_t>(i);
        if (codes[i].length > longest) longest = codes[i].length;
    }
    // The root table is as wide as the longest code, but no wider than 8 bits.
    const int rootBits = longest < 8 ? longest : 8;
    return {rootBits, addLookup(tables, codes, count, 0, rootBits)};
}

constexpr void buildHuffmanTables(Mp3Layer3Tables& tables) {
    tables.huffmanEntryCount = 0;
    Mp3HuffmanLookup byNumber[25] = {};
    for (const Mp3HuffmanCodeTable& table : kBigValueCodeTables) {
        byNumber[table.tableNumber] =
            buildLookup(tables, table.codes, table.size * table.size, table.size);
    }
    for (int select = 0; select < 32; ++select) {
        int source = select;
        // Selects 16 to 23 share code table 16 and selects 24 to 31 share table 24. They differ
        // only in linbits, so select 20 reads table 16 with 6 linbits.
        if (select >= 16) source = select < 24 ? 16 : 24;
        tables.bigValueLookup[select] = byNumber[source];  // 0, 4 and 14 stay empty: zeros
        tables.linbits[select] = kLinbits[select];
    }
    // The count1 table has 16 codes, and each decodes to its own index.
    tables.count1Lookup = buildLookup(tables, kCount1CodesA, 16, 0);
}

// The code tables are constant, so the compiler builds the lookup tables once to prove that
// they fit; a build beyond the capacity would not compile.
constexpr int32_t huffmanEntriesNeeded() {
    Mp3Layer3Tables tables{};
    buildHuffmanTables(tables);
    return tables.huffmanEntryCount;
}
static_assert(huffmanEntriesNeeded() <= kHuffmanLookupCapacity);

void buildLayer3Tables(Mp3Layer3Tables& tables) {
    // i = 156 gives 1, and each step of 4 doubles the value (i = 160 gives 2).
    for (int i = 0; i < 262; ++i)
        tables.gain[i] = static_cast<float>(std::pow(2.0L, (i - 156) / 4.0L));
    for (int s = 0; s < 2; ++s) {
        for (int p = 0; p < 4; ++p) {
            for (int f = 0; f < 32; ++f) {
                // With s = 1, p = 1 and f = 1, the value is 2^(-2·2 / 2) = 0.25.
                tables.scaleMultipliers[s][p][f] =
                    static_cast<float>(std::pow(2.0L, -(p + f) * (s + 1) / 2.0L));
            }
        }
    }
    for (int x = -32; x < 32; ++x) {
        // The expression matches powerOf's fallback, so values inside and outside the table come
        // from one formula.
        tables.power[x + 32] = static_cast<float>(x * std::cbrt(static_cast<Real>(std::abs(x))));
    }
    for (int k = 0; k < 8; ++k)
        tables.subblockGain[k] = static_cast<float>(std::pow(2.0L, -2.0L * k));

    static const Real kAliasCoefficients[8] = {-0.6L,   -0.535L, -0.33L,   -0.185L,
                                               -0.095L, -0.041L, -0.0142L, -0.0037L};
    for (int i = 0; i < 8; ++i) {
        const Real c = kAliasCoefficients[i];
        // cs = 1 / sqrt(1 + c²) and ca = c / sqrt(1 + c²), so cs² + ca² = 1 for every pair.
        const Real root = std::sqrt(1.0L + c * c);
        tables.antialiasCs[i] = static_cast<float>(1.0L / root);
        tables.antialiasCa[i] = static_cast<float>(c / root);
    }

    const Real sqrt2 = std::sqrt(2.0L);
    for (int p = 0; p < 7; ++p) {
        const Real s = std::sin(p * kPi / 12), c = std::cos(p * kPi / 12);
        // The two factors sum to 1. Position 0 gives (0, 1) and position 3 gives (0.5, 0.5). The
        // M/S entries scale both by sqrt(2).
        const Real left = s / (s + c), right = c / (s + c);
        tables.intensityRatios[p][0] = static_cast<float>(left);
        tables.intensityRatios[p][1] = static_cast<float>(right);
        tables.intensityRatios[8 + p][0] = static_cast<float>(left * sqrt2);
        tables.intensityRatios[8 + p][1] = static_cast<float>(right * sqrt2);
    }
    // Position 7, which larger positions clamp to, leaves the left value in place with right 0.
    // Its M/S entry copies the value to both channels.
    tables.intensityRatios[7][0] = 1.0f;
    tables.intensityRatios[7][1] = 0.0f;
    tables.intensityRatios[15][0] = 1.0f;
    tables.intensityRatios[15][1] = 1.0f;

    for (int scale = 0; scale < 2; ++scale) {
        // The LSF base ratio is 2^-0.25 or 2^-0.5, chosen by intensity_scale.
        const Real i0 = std::pow(2.0L, scale == 0 ? -0.25L : -0.5L);
        for (int ms = 0; ms < 2; ++ms) {
            // In M/S, sqrt(2) is rounded to float before use, so every entry scales a float-exact
            // factor.
            const Real h = ms ? static_cast<Real>(static_cast<float>(sqrt2)) : 1.0L;
            float(*ratios)[2] = tables.lsfIntensityRatios[scale][ms];
            ratios[63][0] = ratios[63][1] = 0.0f;
            for (int slen = 0; slen <= 5; ++slen) {
                // The blocks for slen 0 to 5 start at 0, 1, 3, 7, 15 and 31, and each holds 2^slen
                // positions. Together they fill entries 0 to 62, and entry 63 is set above.
                const int start = (1 << slen) - 1;
                const int illegal = (1 << slen) - 1;
                for (int p = 0; p < illegal; ++p) {
                    Real left = h, right = h;
                    // Odd positions lower the left factor and even nonzero positions lower the
                    // right. With i0 = 2^-0.5 and p = 3, left is h·0.5 and right is h.
                    if (p % 2 == 1) left = h * std::pow(i0, static_cast<Real>((p + 1) / 2));
                    if (p != 0 && p % 2 == 0) right = h * std::pow(i0, static_cast<Real>(p / 2));
                    ratios[start + p][0] = static_cast<float>(left);
                    ratios[start + p][1] = static_cast<float>(right);
                }
                // The last position of each block takes the same (1, 0) or (1, 1) pair as MPEG-1
                // position 7.
                ratios[start + illegal][0] = 1.0f;
                ratios[start + illegal][1] = ms ? 1.0f : 0.0f;
            }
        }
    }

    for (int i = 0; i < 18; ++i) {
        // Columns 0 to 17 map to outputs 0 to 8 and 18 to 26. Columns 18 to 23 are never written
        // and rely on the zeroing of `built{}` in mp3Layer3Tables.
        const int output = i < 9 ? i : i + 9;
        for (int k = 0; k < 18; ++k) {
            tables.imdctLong[k][i] =
                static_cast<float>(std::cos(kPi / 72 * (2 * output + 19) * (2 * k + 1)));
        }
    }
    for (int i = 0; i < 6; ++i) {
        // Columns 0 to 5 map to outputs 0 to 2 and 6 to 8.
        const int output = i < 3 ? i : i + 3;
        for (int k = 0; k < 6; ++k) {
            tables.imdctShort[k][i] =
                static_cast<float>(std::cos(kPi / 24 * (2 * output + 7) * (2 * k + 1)));
        }
    }
    for (int i = 0; i < 36; ++i) {
        const float longWindow = static_cast<float>(std::sin(kPi / 36 * (i + 0.5L)));
        tables.windows[0][i] = longWindow;
        // Type 1 rises along the long window, holds 1 over 18 to 23, falls along a 12-point sine
        // over 24 to 29, then stays zero.
        tables.windows[1][i] = i < 18   ? longWindow
                               : i < 24 ? 1.0f
                               : i < 30 ? static_cast<float>(std::sin(kPi / 12 * (i - 18 + 0.5L)))
                                        : 0.0f;
        // Type 3 is the reverse of type 1: zero over 0 to 5, a short rise, 1 over 12 to 17, then
        // the long window's fall.
        tables.windows[3][i] = i < 6    ? 0.0f
                               : i < 12 ? static_cast<float>(std::sin(kPi / 12 * (i - 6 + 0.5L)))
                               : i < 18 ? 1.0f
                                        : longWindow;
        // Type 2 is one 12-point sine window for each short block, with zeros after it.
        tables.windows[2][i] = i < 12 ? static_cast<float>(std::sin(kPi / 12 * (i + 0.5L))) : 0.0f;
    }
    buildHuffmanTables(tables);
}

}  // namespace

const Mp3Layer3Tables& mp3Layer3Tables() {
    // A local static is initialised exactly once, whichever decoder's thread asks first.
    static const Mp3Layer3Tables tables = [] {
        // Value-initialisation zeroes every field before buildLayer3Tables fills them, including
        // the IMDCT padding columns.
        Mp3Layer3Tables built{};
        buildLayer3Tables(built);
        return built;
    }();
    return tables;
}

}  // namespace sound::mpeg
