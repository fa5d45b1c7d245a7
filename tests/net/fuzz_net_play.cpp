// Feeds arbitrary play messages to the lock-step states of a host or a participant over a
// loopback session pair: the first byte picks the side and how far its round has gone, then
// each message is a length byte (bit 7: an unreliable block), its bytes, and a tick. Whatever
// comes, the states never read outside a message, and a bad one is an error code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/net/support/play_bench.h"

namespace {

using tessera::test::Bytes;

// Sends the messages from the other side, ticking after each.
void feed(tessera::test::PlayBench& bench, PEL_UDP* other, const uint8_t* data, size_t size) {
    size_t offset = 0;
    while (offset < size) {
        const bool unreliable = (data[offset] & 0x80) != 0;
        const size_t length = std::min<size_t>((data[offset] & 0x7F) + 1, size - offset - 1);
        const uint8_t* bytes = data + offset + 1;
        offset += 1 + length;
        if (length == 0) break;
        if (unreliable)
            pelUdpSend(other, nullptr, 0, bytes, uint32_t(length));
        else
            pelUdpSend(other, bytes, uint32_t(length), nullptr, 0);
        bench.pair.pump();
        bench.tick();
        const uint32_t error = bench.common->error;
        if (error > 9) std::abort();
        if (bench.common->bundles.size() > 256) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    if ((mode & 1) == 0) {
        tessera::test::HostBench bench(mode >> 4 & 3);
        if (mode & 2) bench.data->flags |= kNetFlagStartRequest | kNetFlagReadyRequest;
        if (mode & 4) bench.data->flags |= kNetFlagResetRequest;
        feed(bench, bench.pair.client, data + 1, size - 1);
    } else {
        tessera::test::ParticipantBench bench(mode >> 4 & 1, mode >> 5 & 3);
        if (mode & 2) bench.data->flags |= kNetFlagReadyRequest;
        if (mode & 4) bench.data->flags |= kNetFlagResetRequest;
        feed(bench, bench.pair.peer, data + 1, size - 1);
    }
    return 0;
}
