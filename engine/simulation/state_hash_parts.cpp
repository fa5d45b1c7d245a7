/*
 * Feeds vector and quaternion components into a StateHash in the fixed order x, y, z and then w.
 * Fixed-point values go in as integers and float values through addFloat. Changing the order or
 * the form of any entry changes every resulting hash.
 */
#include "engine/simulation/state_hash_parts.h"

namespace kel {

void addToHash(StateHash& hash, const FixedVec3& value) {
    hash.addI32(value.x);
    hash.addI32(value.y);
    hash.addI32(value.z);
}

void addToHash(StateHash& hash, const LVec& value) {
    hash.addFloat(value.x);
    hash.addFloat(value.y);
    hash.addFloat(value.z);
}

void addToHash(StateHash& hash, const LQuat& value) {
    hash.addFloat(value.x);
    hash.addFloat(value.y);
    hash.addFloat(value.z);
    hash.addFloat(value.w);
}

}  // namespace kel
