#pragma once
#include <cstdint>

namespace sound::mpeg {

// Reads a byte buffer most significant bit first through an accumulator that is refilled to
// 25 to 32 unread bits, byte by byte, whenever it holds 24 bits or fewer. Bits already taken
// stay above the unread ones until they are shifted out; every read masks them off, so taking
// bits only lowers the count. Reads past the end of the buffer return zero bits, while the
// read position keeps counting, so a caller can still tell that it ran over (damaged data)
// without the reader ever touching memory outside the buffer.
struct Mp3BitReader {
    uint64_t bitAcc = 0;  // the low bitCount bits are loaded and unread, right-aligned
    int bitCount = 0;     // unread bits in bitAcc
    const uint8_t* data = nullptr;
    uint32_t size = 0;      // bytes that may be loaded from data
    uint32_t readPos = 0;   // next byte to load; may run past size
    uint32_t startPos = 0;  // where reading began
    uint32_t limitPos = 0;  // layer III: beyond this load position a granule is damaged

    // Points the reader at byte `position` of `bytes` (`byteCount` long) and empties it.
    void setPosition(const uint8_t* bytes, uint32_t byteCount, uint32_t position) {
        data = bytes;
        size = byteCount;
        readPos = position;
        startPos = position;
        bitAcc = 0;
        bitCount = 0;
    }

    void refill() {
        // The bytes the loop below would load, (32 - bitCount) / 8 of them, in one read
        // where four bytes are at hand.
        if (bitCount <= 24 && readPos <= size && size - readPos >= 4) {
            const uint8_t* p = data + readPos;
            const uint32_t next =
                uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
            const int bytes = (32 - bitCount) >> 3;
            const int shift = 8 * bytes;
            bitAcc = (bitAcc << shift) | (next >> (32 - shift));
            bitCount += shift;
            readPos += static_cast<uint32_t>(bytes);
            return;
        }
        while (bitCount <= 24) {
            uint32_t byte = readPos < size ? data[readPos] : 0;
            ++readPos;
            bitAcc = (bitAcc << 8) | byte;
            bitCount += 8;
        }
    }

    // Makes at least n bits (n <= 24) available without consuming them.
    void EnsureBits(int n) {
        if (bitCount < n) refill();
    }

    // Takes n bits, 0 <= n <= 24.
    uint32_t GetBits(int n) {
        if (bitCount < n) refill();
        bitCount -= n;
        return static_cast<uint32_t>(bitAcc >> bitCount) & ((1u << n) - 1);
    }

    // Takes one bit when `take` is 1 and none when it is 0 (refilling as GetBits(1) would),
    // without a branch on `take`: a sign bit that only nonzero values carry. Returns the bit,
    // or 0 when none is taken.
    uint32_t GetBitIf(uint32_t take) {
        if (bitCount < static_cast<int>(take)) refill();
        bitCount -= static_cast<int>(take);
        return static_cast<uint32_t>(bitAcc >> bitCount) & take;
    }

    // Takes n bits (n <= 24) as n calls of GetBitIf(1) would, refilling only once no bit is
    // left: the load position, which tells damaged data, moves exactly as it would.
    uint32_t GetBitsOneByOne(int n) {
        if (bitCount >= n) {
            bitCount -= n;
            return static_cast<uint32_t>(bitAcc >> bitCount) & ((1u << n) - 1);
        }
        const int held = bitCount;
        const uint32_t first = static_cast<uint32_t>(bitAcc) & ((1u << held) - 1);
        bitCount = 0;
        refill();
        const int rest = n - held;
        bitCount -= rest;
        return first << rest | (static_cast<uint32_t>(bitAcc >> bitCount) & ((1u << rest) - 1));
    }

    // Takes n bits and makes sure one more (a sign bit) is held without another refill.
    uint32_t GetLinbits(int n) {
        if (n == 0) return 0;
        if (bitCount < n + 2) refill();
        bitCount -= n;
        return static_cast<uint32_t>(bitAcc >> bitCount) & ((1u << n) - 1);
    }

    // The next n bits (n <= 24) without consuming them.
    uint32_t PeekBits(int n) {
        if (bitCount < n) refill();
        return static_cast<uint32_t>(bitAcc >> (bitCount - n)) & ((1u << n) - 1);
    }

    // Drops n bits that were peeked (n <= bitCount).
    void skipPeeked(int n) { bitCount -= n; }

    // Bits consumed since startPos.
    int32_t bitsUsed() const { return static_cast<int32_t>((readPos - startPos) * 8) - bitCount; }
};

}  // namespace sound::mpeg
