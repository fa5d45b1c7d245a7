#pragma once
// The spectator's copy of the stream: a byte ring that grows by a page when full, and the
// records read from its front.
#include <cstdint>
#include <vector>

inline constexpr uint32_t kNetRingGrowth = 8092;
// The most the ring holds: a host that sends more than this ahead of the game is refused.
inline constexpr uint32_t kNetRingLimit = 32u << 20;

class NetByteRing {
public:
    uint32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // False (and nothing stored) when the ring would pass kNetRingLimit.
    bool push(const uint8_t* bytes, uint32_t size);
    // Byte `index` from the front; index must be below size().
    uint8_t peek(uint32_t index) const { return slots_[(head_ + index) % slots_.size()]; }
    // Moves `size` bytes from the front to `out` (null: drops them).
    void take(uint8_t* out, uint32_t size);
    void clear() { head_ = count_ = 0; }

private:
    std::vector<uint8_t> slots_;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
};

// What the front of the stream holds.
enum class NetStreamKind {
    Record,      // a start, go, frame, reset or skipped record, whole in the ring
    Filler,      // a keep-alive or the end mark, one byte
    Incomplete,  // a record whose bytes have not all come
    Bad,         // a code no record has
};

struct NetStreamItem {
    NetStreamKind kind;
    uint8_t code;
    uint32_t size;  // of the record (Incomplete: as far as known)
};

// The record at byte `at` of the ring.
NetStreamItem netPeekStream(const NetByteRing& ring, uint32_t at = 0);

// What a buffering spectator has: complete frames, whether the end mark came, whether a code
// no record has stopped the scan.
struct NetStreamScan {
    uint32_t frames = 0;
    bool end = false;
    bool bad = false;
};

// Walks the ring's records from the front without taking any.
NetStreamScan netScanStream(const NetByteRing& ring);
