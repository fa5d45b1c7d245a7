#pragma once
// What the action engine's natives share: the calling engine and object, and the checked
// player slot.
#include <utility>

#include "engine/action/action_engine.h"
#include "engine/action/player.h"
#include "engine/script/script_vm.h"

namespace kel {

// The object the calling task drives, when the task belongs to an action engine.
inline void* callingOwner(HSQUIRRELVM vm) {
    ScriptTaskContext* context = scriptContext(vm);
    return context && callingKelEngine(vm) ? context->owner : nullptr;
}

// The object of one of the engine's player slots (`ofSlot(engine, slot)`, null for none) that
// owns the calling task; null for a task of another kind. A native carried out of its context
// may run on any task, so the owner is matched against the engine's objects, never cast.
template <typename OfSlot>
auto callingSlotObject(HSQUIRRELVM vm, OfSlot ofSlot)
    -> decltype(ofSlot(std::declval<Engine&>(), 0)) {
    Engine* engine = callingKelEngine(vm);
    void* owner = callingOwner(vm);
    if (!engine || !owner) return nullptr;
    for (int32_t slot = 0; slot < kPlayerSlots; ++slot)
        if (auto* object = ofSlot(*engine, slot); object && object == owner) return object;
    return nullptr;
}

// The player of a slot of 0 or 1 (null when the slot is empty); another slot is reported
// naming the native.
inline Player* slotPlayer(Engine& engine, int32_t slot, const char16_t* native) {
    return checkIndex(slot, kPlayerSlots, native) ? engine.player(slot) : nullptr;
}

}  // namespace kel
