/*
 * Stores the spectator's copy of the host stream as a growable circular byte buffer, and reads the
 * records at its front from their code bytes without taking them; netScanStream walks those
 * records to count complete frames and find the end mark or a bad code.
 */
#include "net/stream_ring.h"

#include "net/play_messages.h"

bool NetByteRing::push(const uint8_t* bytes, uint32_t size) {
    // Written as a subtraction so a large size cannot overflow; count_ never exceeds
    // kNetRingLimit.
    if (size > kNetRingLimit - count_) return false;
    if (count_ + size > slots_.size()) {
        size_t capacity = slots_.size();
        while (capacity < size_t(count_) + size) capacity += kNetRingGrowth;
        std::vector<uint8_t> grown(capacity);
        // The bytes are copied in order, so the grown ring starts at slot 0.
        for (uint32_t i = 0; i < count_; ++i) grown[i] = peek(i);
        slots_.swap(grown);
        head_ = 0;
    }
    for (uint32_t i = 0; i < size; ++i) slots_[(head_ + count_ + i) % slots_.size()] = bytes[i];
    count_ += size;
    return true;
}

void NetByteRing::take(uint8_t* out, uint32_t size) {
    for (uint32_t i = 0; i < size; ++i)
        if (out) out[i] = peek(i);
    // The empty check keeps the modulo off a zero size, as when nothing is taken from a ring that
    // never grew.
    head_ = slots_.empty() ? 0 : uint32_t((head_ + size) % slots_.size());
    count_ -= size;
}

NetStreamItem netPeekStream(const NetByteRing& ring, uint32_t at) {
    const uint32_t left = ring.size() - at;
    // Nothing at `at` yet: the one code byte is still awaited.
    if (left == 0) return {NetStreamKind::Incomplete, 0, 1};
    const uint8_t code = ring.peek(at);
    uint32_t size = 0;
    switch (code) {
    case kNetKeepAliveToPeer:
    case kNetEndOfStream:
        return {NetStreamKind::Filler, code, 1};
    case kNetRoundStart:
        size = kNetRoundStartSize;
        break;
    case kNetGo:
    case kNetRoundReset:
        size = 1;
        break;
    case kNetBundleCode:
        size = kNetFrameSize;
        break;
    case kNetSkippedRecord:
        if (left < 3) return {NetStreamKind::Incomplete, code, 3};
        // The third byte is the payload length: with 5 there, the record takes 8 bytes.
        size = 3 + uint32_t(ring.peek(at + 2));
        break;
    default:
        return {NetStreamKind::Bad, code, 1};
    }
    return {left < size ? NetStreamKind::Incomplete : NetStreamKind::Record, code, size};
}

NetStreamScan netScanStream(const NetByteRing& ring) {
    NetStreamScan scan;
    for (uint32_t at = 0; at < ring.size();) {
        const NetStreamItem item = netPeekStream(ring, at);
        if (item.kind == NetStreamKind::Bad) {
            scan.bad = true;
            break;
        }
        // The scan stops at the first record not yet whole; frames after it are not counted.
        if (item.kind == NetStreamKind::Incomplete) break;
        if (item.code == kNetEndOfStream) scan.end = true;
        if (item.code == kNetBundleCode) ++scan.frames;
        at += item.size;
    }
    return scan;
}
