/*
 * Turns play messages and spectator-stream records into fixed-size byte arrays and back. Each
 * array starts with its one-byte code, followed by 32-bit words written least significant byte
 * first. Each decoder accepts only the exact size with the matching code and returns nothing
 * otherwise. netPackInput builds the input word that these messages carry from a source's button
 * values.
 */
#include "net/play_messages.h"

namespace {

// Byte i takes bits 8i to 8i+7, so 0x01020304 is written as 04 03 02 01.
void putWord(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The inverse of putWord: the bytes 04 03 02 01 give back 0x01020304.
uint32_t getWord(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

std::array<uint8_t, kNetBundleSize> netEncodeBundle(const NetBundle& bundle) {
    // Only the first element is given, so the code lands at byte 0 and every later byte starts at
    // zero.
    std::array<uint8_t, kNetBundleSize> bytes{kNetBundleCode};
    for (uint32_t i = 0; i < kNetMaxPlayers; ++i) {
        // Three blocks of four words: inputs at bytes 1 to 16, frame numbers at 17 to 32 and leads
        // at 33 to 48, which fills all 49 bytes. Player 2's lead, for example, starts at 33 + 4·2
        // = 41.
        putWord(&bytes[1 + 4 * i], bundle.input[i]);
        putWord(&bytes[17 + 4 * i], bundle.frameNo[i]);
        putWord(&bytes[33 + 4 * i], bundle.lead[i]);
    }
    return bytes;
}

std::optional<NetBundle> netDecodeBundle(const uint8_t* bytes, uint32_t size) {
    // The size is tested first, so a short or empty buffer is rejected before byte 0 is read.
    if (size != kNetBundleSize || bytes[0] != kNetBundleCode) return std::nullopt;
    NetBundle bundle{};
    for (uint32_t i = 0; i < kNetMaxPlayers; ++i) {
        bundle.input[i] = getWord(&bytes[1 + 4 * i]);
        bundle.frameNo[i] = getWord(&bytes[17 + 4 * i]);
        bundle.lead[i] = getWord(&bytes[33 + 4 * i]);
    }
    return bundle;
}

std::array<uint8_t, kNetInputSize> netEncodeInput(const NetInputMessage& input) {
    std::array<uint8_t, kNetInputSize> bytes{kNetInputCode};
    putWord(&bytes[1], input.word);
    putWord(&bytes[5], input.frameNo);
    putWord(&bytes[9], input.lead);
    return bytes;
}

std::optional<NetInputMessage> netDecodeInput(const uint8_t* bytes, uint32_t size) {
    if (size != kNetInputSize || bytes[0] != kNetInputCode) return std::nullopt;
    return NetInputMessage{getWord(&bytes[1]), getWord(&bytes[5]), getWord(&bytes[9])};
}

std::array<uint8_t, kNetRoundStartSize> netEncodeRoundStart(uint32_t seed) {
    std::array<uint8_t, kNetRoundStartSize> bytes{kNetRoundStart};
    putWord(&bytes[1], seed);
    return bytes;
}

std::optional<uint32_t> netDecodeRoundStart(const uint8_t* bytes, uint32_t size) {
    if (size != kNetRoundStartSize || bytes[0] != kNetRoundStart) return std::nullopt;
    return getWord(&bytes[1]);
}

std::array<uint8_t, kNetFrameSize> netEncodeFrame(const uint32_t (&input)[kNetMaxPlayers]) {
    // A frame record uses the bundle's code, and only the exact size (17 against 49) tells the two
    // apart when decoding.
    std::array<uint8_t, kNetFrameSize> bytes{kNetBundleCode};
    for (uint32_t i = 0; i < kNetMaxPlayers; ++i) putWord(&bytes[1 + 4 * i], input[i]);
    return bytes;
}

std::optional<std::array<uint32_t, kNetMaxPlayers>> netDecodeFrame(const uint8_t* bytes,
                                                                   uint32_t size) {
    if (size != kNetFrameSize || bytes[0] != kNetBundleCode) return std::nullopt;
    std::array<uint32_t, kNetMaxPlayers> input{};
    for (uint32_t i = 0; i < kNetMaxPlayers; ++i) input[i] = getWord(&bytes[1 + 4 * i]);
    return input;
}

uint32_t netPackInput(const NetInputSource& source, uint32_t buttons) {
    // Without a value function nothing is polled, and beginFrame is not called either.
    if (!source.value) return 0;
    if (source.beginFrame) source.beginFrame(source.user);
    uint32_t word = 0;
    for (uint32_t i = 0; i < buttons; ++i)
        if (source.value(source.user, i) >= 0.5f) word |= 1u << (i % 32);
    return word;
}
