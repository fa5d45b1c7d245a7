#pragma once
// The map's events and groups as the collision file defines them: scripts query them through
// the triangles objects stand on.
#include <cstdint>
#include <memory>

#include "engine/script/script_object.h"

namespace vor {

// One map event: its flags word (bit 0: disabled) and its script table ("no", "type",
// "options"). A new event is enabled and has no table yet.
struct MapEvent {
    uint32_t flags = 0;
    ScriptObject value;
};

// One map group. Flags: bit 0 its triangles do not block movement, bit 1 bullets pass them,
// bit 31 whether one of its events is enabled (kept up to date by the map at run time).
struct MapGroup {
    static constexpr size_t kNameCapacity = 33;  // 32 units and the terminator

    char16_t name[kNameCapacity] = {};  // lower-cased
    uint32_t flags = 0;
    uint32_t eventCount = 0;
    std::unique_ptr<MapEvent*[]> events;  // eventCount references into the map's events
};

}  // namespace vor
