// Feeds arbitrary bytes to a spectator's stream ring in pieces, as messages arrive, and reads
// records from its front as the game's reader does: every record taken must lie inside the
// ring and have its code's size; the buffering scan must count no more frames than fit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "net/play_messages.h"
#include "net/stream_ring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    NetByteRing ring;
    size_t offset = 0;
    while (offset < size) {
        // Each piece: one length byte, then up to that many bytes (one reliable message).
        const size_t piece = std::min<size_t>(size_t(data[offset]) + 1, size - offset - 1);
        if (!ring.push(data + offset + 1, uint32_t(piece))) std::abort();
        offset += 1 + piece;
        const NetStreamScan scan = netScanStream(ring);
        if (scan.frames > ring.size() / kNetFrameSize) std::abort();
        for (;;) {
            const NetStreamItem item = netPeekStream(ring);
            if (item.kind == NetStreamKind::Bad) return 0;
            if (item.kind == NetStreamKind::Incomplete) break;
            if (item.size > ring.size() || item.size > 3 + 255) std::abort();
            uint8_t record[3 + 255];
            ring.take(record, item.size);
            if (record[0] != item.code) std::abort();
            if (item.code == kNetBundleCode && !netDecodeFrame(record, item.size)) std::abort();
            if (item.code == kNetRoundStart && !netDecodeRoundStart(record, item.size))
                std::abort();
        }
    }
    return 0;
}
