#pragma once
// What the field engine's natives share: the calling engine and entity, entities by id, the
// world and the controllers, each checked as bad script input: a level-2 report naming the
// native, and the caller answers with its neutral result.
#include <cstdint>

#include "engine/field/field_engine.h"

namespace vor {

// The entity whose script is running the native (its task's owner), or null.
Base* callingEntity(HSQUIRRELVM vm);
// The directory of the script file the native was called from ("" when unknown).
const char16_t* callingDirectory(HSQUIRRELVM vm);

// The entity of the id (0: the current entity), or null: a stale or forged id is reported.
Base* entityArg(Engine& engine, const char16_t* native, int32_t id);
// The world, or null when none has been built yet (reported).
World* worldArg(Engine& engine, const char16_t* native);
// The controller of slot 0 to 3, or null for another index (reported).
Controller* controllerArg(Engine& engine, const char16_t* native, int32_t index);
// Whether the button is 0 to 15 (another one is reported).
bool buttonArg(const char16_t* native, int32_t button);

}  // namespace vor
