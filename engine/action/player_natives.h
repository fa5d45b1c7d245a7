#pragma once
// What the player context's natives share: the calling player, the values of option tables,
// and the registration of each group of natives.
#include <cstdint>

#include "engine/action/player.h"
#include "engine/script/script_object.h"
#include "render3d/LQuat.h"
#include "render3d/LVec.h"

namespace kel {

// The player whose script runs the native; null outside an action engine or a player's task.
Player* callingPlayer(HSQUIRRELVM vm);

// Values of option tables: the default when the key is absent or of another type.
const char16_t* stringOrNull(const ScriptObject& table, const char16_t* key);
float floatOr(const ScriptObject& table, const char16_t* key, float fallback);
int32_t intOr(const ScriptObject& table, const char16_t* key, int32_t fallback);
bool boolOr(const ScriptObject& table, const char16_t* key, bool fallback);
// A Vec3 value in world units as 1/1024 units; the default when absent.
FixedVec3 fixedOr(const ScriptObject& value, const FixedVec3& fallback);
// The rotation of an effect's options: "rot" (a rotation string) when given, else "rots" (an
// array of them), else none.
LQuat effectRotation(const ScriptObject& options);
// (normalised axis x sin(a / 2), cos(a / 2)) of degrees, not wrapped.
LQuat degreesRotation(const LVec& axis, float degrees);

void registerAttackNatives(const ScriptObject& table);
void registerBulletNatives(const ScriptObject& table);
void registerPlayerMoveNatives(const ScriptObject& table);

}  // namespace kel
