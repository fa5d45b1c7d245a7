/*
 * Implements StateHash as a list of named FNV-1a accumulators. begin opens a component, and every
 * add method reduces to single bytes fed into the last one. total folds each component's name, a
 * zero byte and its 64-bit hash into one value, in the order the components were begun.
 */
#include "engine/state_hash.h"

#include <bit>

namespace {

constexpr uint64_t kOffsetBasis = 0xCBF29CE484222325ull;
constexpr uint64_t kPrime = 0x100000001B3ull;

uint64_t mix(uint64_t hash, uint8_t byte) { return (hash ^ byte) * kPrime; }

uint64_t mixU64(uint64_t hash, uint64_t value) {
    // Bytes go lowest first, the same little-endian order addU32 uses.
    for (int i = 0; i < 8; ++i) hash = mix(hash, static_cast<uint8_t>(value >> (8 * i)));
    return hash;
}

}  // namespace

void StateHash::begin(const char* name) { components_.push_back({name, kOffsetBasis}); }

void StateHash::addByte(uint8_t byte) {
    // Values added before any component go into an unnamed one.
    if (components_.empty()) begin("");
    components_.back().hash = mix(components_.back().hash, byte);
}

void StateHash::addU32(uint32_t value) {
    for (int i = 0; i < 4; ++i) addByte(static_cast<uint8_t>(value >> (8 * i)));
}

void StateHash::addU64(uint64_t value) {
    addU32(static_cast<uint32_t>(value));
    addU32(static_cast<uint32_t>(value >> 32));
}

void StateHash::addFloat(float value) { addU32(std::bit_cast<uint32_t>(value)); }

uint64_t StateHash::total() const {
    uint64_t hash = kOffsetBasis;
    for (const Component& component : components_) {
        for (char c : component.name) hash = mix(hash, static_cast<uint8_t>(c));
        // The zero byte marks where the name ends, before the component's hash bytes follow.
        hash = mix(hash, 0);
        hash = mixU64(hash, component.hash);
    }
    return hash;
}
