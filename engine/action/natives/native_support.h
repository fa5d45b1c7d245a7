#pragma once
// What the action engine's natives share: the calling engine and object, and the checked
// player slot.
#include "engine/action/action_engine.h"
#include "engine/action/player.h"
#include "engine/script/script_vm.h"

namespace kel {

// The object the calling task drives, when the task belongs to an action engine.
inline void* callingOwner(HSQUIRRELVM vm) {
    ScriptTaskContext* context = scriptContext(vm);
    return context && callingKelEngine(vm) ? context->owner : nullptr;
}

// The player of a slot of 0 or 1 (null when the slot is empty); another slot is reported
// naming the native.
inline Player* slotPlayer(Engine& engine, int32_t slot, const char16_t* native) {
    return checkIndex(slot, kPlayerSlots, native) ? engine.player(slot) : nullptr;
}

}  // namespace kel
