#pragma once
// Natives that address a player slot (0 or 1) through the calling engine. Several contexts
// offer them under the same names; each registers the ones it lists. A bad slot, parameter
// index or button is reported naming the native and answers 0, false or null.
#include <cstdint>

#include "engine/script/script_object.h"

namespace kel {

// The player's directory name.
const char16_t* playerGetName(HSQUIRRELVM vm, int32_t slot);
int32_t playerGetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index);
// Clamped to [min, max] when the parameter's range is not 0.
void playerSetParameterValue(HSQUIRRELVM vm, int32_t slot, int32_t index, int32_t value);
// (value - min) / range, 0.0 when the range is 0.
float playerGetParameterRate(HSQUIRRELVM vm, int32_t slot, int32_t index);
// {"radius", "top", "bottom"} of the collision cylinder in world units.
ScriptObject playerGetCollMove(HSQUIRRELVM vm, int32_t slot);
ScriptObject playerGetPos(HSQUIRRELVM vm, int32_t slot);
// The angle in degrees.
float playerGetRot(HSQUIRRELVM vm, int32_t slot);
// The centre point in world units.
ScriptObject playerGetDamageTarget(HSQUIRRELVM vm, int32_t slot);
// The pressed flag of the slot's controller button in this frame.
bool ctrlGetEvent(HSQUIRRELVM vm, int32_t slot, int32_t button);

}  // namespace kel
