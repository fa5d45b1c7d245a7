/*
 * Hands each new table a seed from 1 to 0xFFFF in turn, from one shared counter.
 */
#include "engine/script/handle_table.h"

#include <atomic>

namespace {

std::atomic<uint32_t> nextSeed{0};

}  // namespace

uint32_t handleTableSeed() {
    return nextSeed.fetch_add(1, std::memory_order_relaxed) % 0xFFFFu + 1;
}

void restartHandleTableSeeds() { nextSeed.store(0, std::memory_order_relaxed); }
