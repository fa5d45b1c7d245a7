/*
 * Builds an input source whose callbacks read the buttons straight from a received atomic word.
 */
#include "net/net_input_source.h"

namespace {

void refreshNothing(void*) {}
uint32_t sixteenButtons(void*) { return 16; }
uint32_t noFlags(void*, uint32_t) { return 0; }
float wordBit(void* user, uint32_t index) {
    // Index 15 is the last button. Example: word 5 (bits 0 and 2) reads 1.0 at index 2 and 0.0 at
    // index 1.
    if (index >= 16) return 0.0f;
    return (static_cast<const std::atomic<uint32_t>*>(user)->load(std::memory_order_relaxed) >>
            index) &
                   1u
               ? 1.0f
               : 0.0f;
}

}  // namespace

NetInputSource netInputSourceOverWord(const std::atomic<uint32_t>* word) {
    return NetInputSource{const_cast<std::atomic<uint32_t>*>(word), refreshNothing, sixteenButtons,
                          noFlags, wordBit};
}
