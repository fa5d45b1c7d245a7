// The shared state-hash parts: each value is its components in order, so two engines that hash
// the same world agree, and every component counts.
#include "engine/simulation/state_hash_parts.h"

#include <gtest/gtest.h>

namespace kel {
namespace {

template <typename Value, typename Add>
uint64_t hashOf(const Value& value, Add addByHand) {
    StateHash parts, byHand;
    parts.begin("world");
    addToHash(parts, value);
    byHand.begin("world");
    addByHand(byHand);
    EXPECT_EQ(parts.total(), byHand.total());
    return parts.total();
}

TEST(StateHashParts, ValuesGoInAsTheirComponentsInOrder) {
    const uint64_t fixed = hashOf(FixedVec3{1, -2, 3}, [](StateHash& h) {
        h.addI32(1);
        h.addI32(-2);
        h.addI32(3);
    });
    EXPECT_NE(fixed, hashOf(FixedVec3{-2, 1, 3}, [](StateHash& h) {
                  h.addI32(-2);
                  h.addI32(1);
                  h.addI32(3);
              }));
    hashOf(LVec{0.5f, -0.0f, 2.0f}, [](StateHash& h) {
        h.addFloat(0.5f);
        h.addFloat(-0.0f);
        h.addFloat(2.0f);
    });
    const uint64_t rotation = hashOf(LQuat{0, 1, 0, 0}, [](StateHash& h) {
        for (float f : {0.0f, 1.0f, 0.0f, 0.0f}) h.addFloat(f);
    });
    EXPECT_NE(rotation, hashOf(LQuat{0, 1, 0, -0.0f}, [](StateHash& h) {
                  for (float f : {0.0f, 1.0f, 0.0f, -0.0f}) h.addFloat(f);
              }));
}

}  // namespace
}  // namespace kel
