// Layer III frames: side information, the bit reservoir, scale factors and Huffman decoding;
// the spectral steps that follow are in mp3_layer3_spectrum.cpp.
#include <algorithm>
#include <cstring>

#include "sound/mpeg/mp3_decoder.h"
#include "sound/mpeg/mp3_layer3_bands.h"
#include "sound/mpeg/mp3_layer3_huffman.h"
#include "sound/mpeg/mp3_layer3_spectrum.h"
#include "sound/mpeg/mp3_layers.h"

namespace sound::mpeg {
namespace {

// Reads the side information that follows the 4-byte header and the 2 CRC bytes when present.
// MPEG-1 carries a 9-bit main_data_begin, private bits (5 for mono, 3 for stereo), a 4-bit scfsi
// per channel and two granules. LSF streams carry an 8-bit main_data_begin, 1 or 2 private bits
// and a single granule. Each granule and channel fills one Mp3GranuleChannel.
void readSideInfo(Mp3Decoder& decoder, const Mp3FrameRequest& request, bool midSide,
                  int& mainDataBegin) {
    Mp3Layer3State& state = decoder.layer3;
    Mp3BitReader& reader = decoder.reader;
    const int channels = state.channelCount;
    reader.setPosition(request.input, static_cast<uint32_t>(decoder.frameBytes),
                       4 + 2 * static_cast<uint32_t>(request.crc));
    int granules;
    if (!state.lsf) {
        mainDataBegin = static_cast<int>(reader.GetBits(9));
        // The private bits are read only to step past them.
        reader.GetBits(channels == 1 ? 5 : 3);
        for (int ch = 0; ch < channels; ++ch)
            state.scfsi[ch] = static_cast<int32_t>(reader.GetBits(4));
        granules = 2;
    } else {
        mainDataBegin = static_cast<int>(reader.GetBits(8));
        reader.GetBits(channels == 1 ? 1 : 2);
        granules = 1;
    }
    for (int gr = 0; gr < granules; ++gr) {
        // An LSF frame holds one granule, and it is written into the slot that DecodeLayer3 flips
        // after each frame. That way the hybrid filter's overlap always sits in the other slot.
        const int slot = state.lsf ? state.granuleSlot : gr;
        for (int ch = 0; ch < channels; ++ch) {
            Mp3GranuleChannel& gc = state.granules[slot][ch];
            gc.part23Length = static_cast<int32_t>(reader.GetBits(12));
            gc.bigValues = static_cast<int32_t>(reader.GetBits(9));
            gc.globalGain = static_cast<int32_t>(reader.GetBits(8));
            // The 1/sqrt(2) of M/S is carried by the gain.
            if (midSide) gc.globalGain -= 2;
            // scalefac_compress is 9 bits in LSF streams and 4 in MPEG-1; readLsfScalefactors
            // later splits the 9-bit form into field widths.
            gc.scalefacCompress = static_cast<int32_t>(reader.GetBits(state.lsf ? 9 : 4));
            gc.windowSwitching = static_cast<int32_t>(reader.GetBits(1));
            if (gc.windowSwitching) {
                gc.blockType = static_cast<int32_t>(reader.GetBits(2));
                gc.mixedBlock = static_cast<int32_t>(reader.GetBits(1));
                gc.tableSelect[0] = static_cast<int32_t>(reader.GetBits(5));
                gc.tableSelect[1] = static_cast<int32_t>(reader.GetBits(5));
                gc.tableSelect[2] = 0;
                for (int w = 0; w < 3; ++w)
                    gc.subblockGain[w] = static_cast<int32_t>(reader.GetBits(3));
                const bool lsfShort = state.lsf && gc.blockType == 2;
                // With window switching the region counts are fixed, and they always sum to 21
                // with the +1 that readSpectrum adds (7+13+1, or 5+15+1). The second region
                // boundary is therefore longBandEnd[21] clamped to bigLines.
                gc.region0Count = lsfShort ? 5 : 7;
                gc.region1Count = lsfShort ? 15 : 13;
            } else {
                gc.blockType = 0;
                gc.mixedBlock = 0;
                for (int r = 0; r < 3; ++r)
                    gc.tableSelect[r] = static_cast<int32_t>(reader.GetBits(5));
                for (int w = 0; w < 3; ++w) gc.subblockGain[w] = 0;
                gc.region0Count = static_cast<int32_t>(reader.GetBits(4));
                gc.region1Count = static_cast<int32_t>(reader.GetBits(3));
            }
            // LSF streams have no preflag bit; readLsfScalefactors sets it from scalefac_compress
            // instead.
            gc.preflag = state.lsf ? 0 : static_cast<int32_t>(reader.GetBits(1));
            gc.scalefacScale = static_cast<int32_t>(reader.GetBits(1));
            gc.count1Table = static_cast<int32_t>(reader.GetBits(1));
        }
    }
}

// Field widths slen1 and slen2 come from kMpeg1Slen. Long-band factors go in slots 0..20, and
// short-band factors of window w go at 23 + 13*w + band. Bands 0..5 of short blocks, or groups 0
// and 1 of long blocks, use slen1; the rest use slen2.
void readMpeg1Scalefactors(Mp3Decoder& decoder, int gr, int ch) {
    Mp3Layer3State& state = decoder.layer3;
    Mp3BitReader& reader = decoder.reader;
    Mp3GranuleChannel& gc = state.granules[gr][ch];
    const int slen1 = kMpeg1Slen[gc.scalefacCompress][0];
    const int slen2 = kMpeg1Slen[gc.scalefacCompress][1];
    uint8_t* sf = gc.scalefactors;
    // Clearing first leaves every slot that is never read at zero, for example band 12 of each
    // short window.
    std::memset(sf, 0, kScalefactorSlots);
    if (gc.isShortBlock()) {
        int band = 0;
        if (gc.mixedBlock) {
            for (; band < 8; ++band) sf[band] = static_cast<uint8_t>(reader.GetBits(slen1));
            // A mixed block reads 8 long bands and then continues with short bands 3..11.
            band = 3;
        }
        for (; band < 12; ++band) {
            const int slen = band < 6 ? slen1 : slen2;
            for (int w = 0; w < 3; ++w)
                sf[23 + 13 * w + band] = static_cast<uint8_t>(reader.GetBits(slen));
        }
        return;
    }
    static const int kGroupStart[5] = {0, 6, 11, 16, 21};
    for (int group = 0; group < 4; ++group) {
        // Group 0 is tested against the most significant scfsi bit. With scfsi 0b1010, granule 1
        // copies groups 0 and 2 from granule 0 and reads groups 1 and 3 from the stream.
        const bool reuse = gr == 1 && (state.scfsi[ch] & (8 >> group));
        for (int band = kGroupStart[group]; band < kGroupStart[group + 1]; ++band) {
            sf[band] = reuse ? state.granules[0][ch].scalefactors[band]
                             : static_cast<uint8_t>(reader.GetBits(group < 2 ? slen1 : slen2));
        }
    }
}

// Splits scalefac_compress into up to four field widths and picks a row of kLsfScalefactorCounts.
// Rows 0..2 are for the normal ranges and rows 3..5 for the intensity right channel. The column is
// long, short or mixed. Example: compress 250 gives 250>>4 = 15, so slen {3, 0, 2, 2} in row 0.
void readLsfScalefactors(Mp3Decoder& decoder, int slot, int ch, bool intensityRight) {
    Mp3BitReader& reader = decoder.reader;
    Mp3GranuleChannel& gc = decoder.layer3.granules[slot][ch];
    int compress = gc.scalefacCompress;
    int slen[4] = {0, 0, 0, 0};
    int row;
    gc.preflag = 0;
    gc.intensityScale = 0;
    if (intensityRight) {
        // For the intensity right channel the low bit is intensityScale and the remaining bits are
        // split. Example: 200>>1 = 100 gives slen {2, 4, 4}, since 100/36 = 2 and 28 → 4, 4, in
        // row 3.
        gc.intensityScale = compress & 1;
        compress >>= 1;
        if (compress < 180) {
            slen[0] = compress / 36;
            slen[1] = compress % 36 / 6;
            slen[2] = compress % 36 % 6;
            row = 3;
        } else if (compress < 244) {
            compress -= 180;
            slen[0] = (compress % 64) >> 4;
            slen[1] = (compress % 16) >> 2;
            slen[2] = compress % 4;
            row = 4;
        } else {
            compress -= 244;
            slen[0] = compress / 3;
            slen[1] = compress % 3;
            row = 5;
        }
    } else if (compress < 400) {
        slen[0] = (compress >> 4) / 5;
        slen[1] = (compress >> 4) % 5;
        slen[2] = (compress & 15) >> 2;
        slen[3] = compress & 3;
        row = 0;
    } else if (compress < 500) {
        compress -= 400;
        slen[0] = (compress >> 2) / 5;
        slen[1] = (compress >> 2) % 5;
        slen[2] = compress & 3;
        row = 1;
    } else {
        compress -= 500;
        slen[0] = compress / 3;
        slen[1] = compress % 3;
        // Only the range from 500 up turns preflag on.
        gc.preflag = 1;
        row = 2;
    }
    const bool shortBlock = gc.isShortBlock();
    const int column = shortBlock ? (gc.mixedBlock ? 2 : 1) : 0;
    const uint8_t* counts = kLsfScalefactorCounts[row][column];

    // The order in which scale factors arrive: long bands, then short bands window by window.
    uint8_t slots[kScalefactorSlots];
    // slots lists the storage slots in arrival order, so that partitions can be filled by a
    // running index.
    int slotCount = 0;
    if (!shortBlock) {
        for (int band = 0; band < 21; ++band) slots[slotCount++] = static_cast<uint8_t>(band);
    } else {
        int band = 0;
        if (gc.mixedBlock) {
            for (; band < 6; ++band) slots[slotCount++] = static_cast<uint8_t>(band);
            band = 3;
        }
        for (; band < 12; ++band) {
            for (int w = 0; w < 3; ++w)
                slots[slotCount++] = static_cast<uint8_t>(23 + 13 * w + band);
        }
    }
    std::memset(gc.scalefactors, 0, kScalefactorSlots);
    // For each slot that is read, this holds the largest value its width can code: 7 for slen 3
    // and 0 for slen 0. Unread slots keep 0.
    std::memset(gc.intensityBlockStart, 0, kScalefactorSlots);
    int next = 0;
    for (int partition = 0; partition < 4; ++partition) {
        // Partition p takes counts[p] slots of width slen[p]. Counts larger than the slots
        // available stop at slotCount.
        for (int i = 0; i < counts[partition] && next < slotCount; ++i, ++next) {
            gc.scalefactors[slots[next]] = static_cast<uint8_t>(reader.GetBits(slen[partition]));
            gc.intensityBlockStart[slots[next]] = static_cast<uint8_t>((1 << slen[partition]) - 1);
        }
    }
}

// `magnitude` negated when `sign` is 1. Sign bits are as good as random, so a branch on them
// would be mispredicted half the time.
int32_t withSign(int32_t magnitude, uint32_t sign) {
    // mask is 0 or -1. For 5 with sign 1: 5 ^ -1 = -6, and -6 - (-1) = -5.
    const int32_t mask = -static_cast<int32_t>(sign);
    return (magnitude ^ mask) - mask;
}

// The values of a count1 quad with their signs: values[quad][signs] holds the four values of
// `quad` (v w x y, v the most significant bit) given the sign bits that follow it, one for each
// nonzero value in order, the first in the most significant place of `signs`.
struct Count1Quads {
    int32_t signCount[16];
    int32_t values[16][16][4];
};

// Counts the set bits of each quad and, for every sign pattern, assigns ±1 to the set positions
// from v (bit 3) down. Example: quad 0b1010 with signs 0b10 gives v = -1 and x = +1, with w and y
// at 0.
constexpr Count1Quads makeCount1Quads() {
    Count1Quads quads{};
    for (int quad = 0; quad < 16; ++quad) {
        int count = 0;
        for (int i = 0; i < 4; ++i) count += (quad >> i) & 1;
        quads.signCount[quad] = count;
        for (int signs = 0; signs < (1 << count); ++signs) {
            int next = count;
            for (int i = 0; i < 4; ++i) {
                if (!((quad >> (3 - i)) & 1)) continue;
                --next;
                quads.values[quad][signs][i] = (signs >> next) & 1 ? -1 : 1;
            }
        }
    }
    return quads;
}

// Built at compile time, so lookups cost no setup.
constexpr Count1Quads kCount1Quads = makeCount1Quads();

// Huffman decoding of one channel's big-value and count1 regions into huffmanValues.
void readSpectrum(Mp3Decoder& decoder, Mp3GranuleChannel& gc, int32_t* values, int32_t partStart) {
    const Mp3Layer3State& state = decoder.layer3;
    const Mp3Layer3Tables& tables = decoder.layer3Tables;
    // A local copy of the reader: the stores into `values` could otherwise alias its fields,
    // and the compiler would keep the accumulator in memory between codes.
    Mp3BitReader reader = decoder.reader;
    const int lineLimit = state.lineLimit;
    // Big values come in pairs: bigValues 300 gives 600 lines, which is then capped at lineLimit.
    const int bigLines = std::min(2 * gc.bigValues, lineLimit);
    // Region 0 ends at the end of band region0Count, and region 1 at the end of band region0Count
    // + region1Count + 1. Both indexes are clamped to 21 and both ends to bigLines. The max keeps
    // region 1 from having negative length.
    const int region1 = std::min(state.longBandEnd[std::min(gc.region0Count, 21)], bigLines);
    const int region2 =
        std::min(state.longBandEnd[std::min(gc.region0Count + gc.region1Count + 1, 21)], bigLines);
    const int regionEnd[3] = {region1, std::max(region1, region2), bigLines};

    int line = 0;
    bool damaged = false;
    for (int region = 0; region < 3 && !damaged; ++region) {
        const int select = gc.tableSelect[region];
        const Mp3HuffmanLookup lookup = tables.bigValueLookup[select];
        const int linbits = tables.linbits[select];
        const int end = regionEnd[region];
        // A table with no root bits codes nothing, so its region is zero-filled without reading
        // any bits.
        if (lookup.rootBits == 0) {
            for (; line < end; ++line) values[line] = 0;
            continue;
        }
        for (; line < end; line += 2) {
            // The decoded pair packs x in the high nibble and y in the low one.
            const uint32_t pair = mp3DecodeHuffman(reader, tables.huffmanEntries, lookup);
            int32_t x = static_cast<int32_t>(pair >> 4);
            int32_t y = static_cast<int32_t>(pair & 15);
            // With linbits, a 15 is extended by a value read directly. Example: 4 linbits reading
            // 9 give 24.
            if (x == 15 && linbits) x += static_cast<int32_t>(reader.GetLinbits(linbits));
            // A sign bit follows only a nonzero value.
            x = withSign(x, reader.GetBitIf(x != 0));
            if (y == 15 && linbits) y += static_cast<int32_t>(reader.GetLinbits(linbits));
            y = withSign(y, reader.GetBitIf(y != 0));
            values[line] = x;
            values[line + 1] = y;
            // Reading past limitPos marks the spectrum damaged. The +2 counts the pair just
            // stored, so it is cleared too.
            if (reader.readPos > reader.limitPos) {
                damaged = true;
                line += 2;
                break;
            }
        }
    }

    int nonzeroLines = line;
    if (!damaged) {
        const bool tableB = gc.count1Table != 0;
        // Table B codes are a fixed 4 bits, so a quad needs more than 3 remaining bits. Table A
        // continues while any bit remains.
        const int32_t minimumBits = tableB ? 3 : 0;
        while (line < lineLimit &&
               gc.part23Length - (reader.bitsUsed() - partStart) > minimumBits) {
            const uint32_t quad =
                tableB ? (reader.GetBits(4) ^ 15u)
                       : mp3DecodeHuffman(reader, tables.huffmanEntries, tables.count1Lookup);
            const uint32_t signs = reader.GetBitsOneByOne(kCount1Quads.signCount[quad]);
            std::memcpy(values + line, kCount1Quads.values[quad][signs], 4 * sizeof(int32_t));
            line += 4;
        }
        // If the last quad overran part23Length, it is taken back and its lines are zeroed; the
        // check needs at least one quad to have been read.
        if (line > nonzeroLines && gc.part23Length - (reader.bitsUsed() - partStart) < 0) {
            line -= 4;
            for (int i = 0; i < 4; ++i) values[line + i] = 0;
        }
        for (int pair = line - 2; pair >= nonzeroLines; pair -= 2) {
            if (values[pair] | values[pair + 1]) {
                nonzeroLines = pair + 2;
                break;
            }
        }
    }
    const int zeroLimit = gc.isShortBlock() ? state.shortZeroLimit : state.longZeroLimit;
    // Lines from the smaller of nonzeroLines and the block type's zero limit up to kGranuleLines
    // are cleared, while gc.nonzeroLines keeps the unclamped count.
    for (int i = std::min(nonzeroLines, zeroLimit); i < kGranuleLines; ++i) values[i] = 0;
    gc.nonzeroLines = nonzeroLines;
    // Any overrun discards this channel's whole spectrum for the granule.
    if (damaged || reader.readPos > reader.limitPos) {
        std::memset(values, 0, sizeof(int32_t) * kGranuleLines);
        gc.nonzeroLines = 0;
    }
    // Copies the local reader back so the caller sees where decoding stopped.
    decoder.reader = reader;
}

// M/S and intensity stereo of a frame: joint stereo, mode extension bits 1 and 0.
struct StereoModes {
    bool midSide;
    bool intensity;
};

// Stereo modes apply only to two-channel joint stereo: mode extension bit 1 turns on M/S and bit 0
// turns on intensity.
StereoModes stereoModesOf(const Mp3Layer3State& state, const Mp3FrameRequest& request) {
    const bool joint = state.channelCount == 2 && request.mode == kModeJointStereo;
    return {joint && (request.modeExtension & 2) != 0, joint && (request.modeExtension & 1) != 0};
}

// Reads each channel's scale factors and spectrum from the reservoir. All channels are requantized
// before stereo processing, because that step combines them. Then antialiasing, the hybrid filter
// and synthesis run per channel into output.
void decodeGranule(Mp3Decoder& decoder, StereoModes modes, int gr, int slot, uint8_t* output) {
    Mp3Layer3State& state = decoder.layer3;
    Mp3BitReader& reader = decoder.reader;
    const bool midSide = modes.midSide;
    const bool intensity = modes.intensity;

    for (int ch = 0; ch < state.channelCount; ++ch) {
        Mp3GranuleChannel& gc = state.granules[slot][ch];
        // Positions at the byte holding mainDataBit and skips the remaining bits: bit 8003 means
        // byte 1000 and then 3 bits.
        reader.setPosition(state.reservoir, static_cast<uint32_t>(state.reservoirHeld),
                           static_cast<uint32_t>(state.mainDataBit / 8));
        reader.GetBits(state.mainDataBit % 8);
        const int32_t partStart = reader.bitsUsed();
        // The next channel's start is fixed by part23Length, however many bits this one actually
        // reads.
        state.mainDataBit += gc.part23Length;
        // The limit is the part's end bit plus 39, in whole bytes: an end at bit 8100 gives byte
        // 1017.
        reader.limitPos = static_cast<uint32_t>((state.mainDataBit + 39) / 8);
        if (state.lsf) {
            // Only channel 1 under intensity stereo uses the intensity scale-factor layout.
            readLsfScalefactors(decoder, slot, ch, intensity && ch == 1);
        } else {
            readMpeg1Scalefactors(decoder, gr, ch);
        }
        readSpectrum(decoder, gc, state.huffmanValues[ch], partStart);
    }
    for (int ch = 0; ch < state.channelCount; ++ch) mp3Requantize(decoder, ch, slot);
    if (midSide || intensity) mp3ProcessStereo(decoder, slot, midSide, intensity);
    for (int ch = 0; ch < state.channelCount; ++ch) {
        mp3Antialias(decoder, ch, slot);
        mp3HybridFilter(decoder, ch, slot);
        decoder.synthesis.layer3Routine(decoder.synthesis, state.hybrid, output, ch);
    }
}

}  // namespace

// Resets the reservoir and granule slot, and takes LSF from the version (1 is MPEG-1). It copies
// the band ends for this version and rate, and sets the line limits. The overlap buffers start at
// zero, so the first granule overlaps silence.
bool mp3SetUpLayer3(Mp3Decoder& decoder, const Mp3FrameInfo& info) {
    Mp3Layer3State& state = decoder.layer3;
    state.reservoirHeld = 0;
    state.mainDataStart = 0;
    state.mainDataBit = 0;
    state.granuleSlot = 0;
    state.lsf = info.version == 1 ? 0 : 1;
    state.mixedLongBands = state.lsf ? 6 : 8;
    state.channelCount = info.channels;
    state.wideKernels = __builtin_cpu_supports("avx2") != 0;

    const Mp3BandStarts& bands = mp3BandStarts(info.version, info.rateIndex);
    // longBandEnd[b] is the start of band b+1, which is the end of band b.
    for (int b = 0; b < 22; ++b) state.longBandEnd[b] = bands.longStart[b + 1];
    for (int b = 0; b < 13; ++b) {
        // Short band ends are scaled by 3 because the three windows are interleaved line by line;
        // the width stays per window.
        state.shortBandEnd[b] = 3 * bands.shortStart[b + 1];
        state.shortBandWidth[b] = bands.shortStart[b + 1] - bands.shortStart[b];
    }
    const int32_t subbandLimit = mp3SubbandLimit(decoder.streamRate, decoder.maxOutputRate);
    const int32_t lineCap = 18 * subbandLimit;
    // The limit is 8 lines past the last coded long band, further capped by 18 lines per subband
    // kept. For example, 16 subbands give 288 lines.
    state.lineLimit =
        std::min(state.lsf ? state.longBandEnd[20] + 8 : state.longBandEnd[21] + 8, lineCap);
    state.longZeroLimit =
        std::min(state.lsf ? state.longBandEnd[20] : kGranuleLines, state.lineLimit);
    state.shortZeroLimit = std::min(state.lsf ? state.shortBandEnd[11] : 3 * 192, state.lineLimit);

    std::memset(state.granules, 0, sizeof(state.granules));
    std::memset(state.slotLines, 0, sizeof(state.slotLines));
    std::memset(state.spectra, 0, sizeof(state.spectra));
    std::memset(state.hybrid, 0, sizeof(state.hybrid));
    return true;
}

// Reads the side info and appends this frame's main data to the reservoir. It then decodes two
// granules (MPEG-1) or one (LSF) from the point main_data_begin bytes before this frame's data.
void Mp3Decoder::DecodeLayer3(Mp3Decoder& decoder, const Mp3FrameRequest& request,
                              uint8_t* output) {
    Mp3Layer3State& state = decoder.layer3;
    const StereoModes modes = stereoModesOf(state, request);
    int mainDataBegin = 0;
    readSideInfo(decoder, request, modes.midSide, mainDataBegin);

    // Only the last mainDataBegin bytes can still be reached, so they are moved to the front. With
    // 3000 held and a begin of 200, bytes 2800..2999 become 0..199 and 200 are held.
    if (state.reservoirHeld > kReservoirCompactAbove) {
        std::memmove(state.reservoir, state.reservoir + state.reservoirHeld - mainDataBegin,
                     static_cast<size_t>(mainDataBegin));
        state.reservoirHeld = mainDataBegin;
    }
    state.mainDataStart = state.reservoirHeld - mainDataBegin;
    const int32_t headerBytes =
        4 + 2 * request.crc + mp3SideInfoBytes(state.lsf ? 2 : 1, state.channelCount);
    const int32_t mainBytes = std::max(decoder.frameBytes - headerBytes, 0);
    // Bytes beyond the reservoir's free space are not copied.
    const int32_t appended = std::min(mainBytes, kReservoirBytes - state.reservoirHeld);
    if (appended > 0) {
        std::memcpy(state.reservoir + state.reservoirHeld, request.input + headerBytes,
                    static_cast<size_t>(appended));
        state.reservoirHeld += appended;
    }
    if (state.mainDataStart < 0) {
        // The data this frame refers to came before the stream's start: silence.
        std::memset(output, 0, static_cast<size_t>(decoder.pcmBytesPerFrame));
        return;
    }
    // The bit cursor that decodeGranule advances channel by channel.
    state.mainDataBit = state.mainDataStart * 8;
    if (!state.lsf) {
        decodeGranule(decoder, modes, 0, 0, output);
        // The second granule fills the second half of the frame's PCM.
        decodeGranule(decoder, modes, 1, 1, output + decoder.pcmBytesPerFrame / 2);
    } else {
        decodeGranule(decoder, modes, 0, state.granuleSlot, output);
        // Flipping the slot makes this granule the overlap source for the next frame.
        state.granuleSlot ^= 1;
    }
}

}  // namespace sound::mpeg
