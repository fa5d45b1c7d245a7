#pragma once
// What the player context's natives share: the calling player, the values of option tables,
// and the registration of each group of natives.
#include <cstdint>

#include "engine/action/player.h"
#include "engine/script/native_args.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace kel {

// The player whose script runs the native; null outside an action engine or a player's task.
Player* callingPlayer(HSQUIRRELVM vm);

// A vector in world units as 1/1024 units.
FixedVec3 fixedOf(const Vec3& v);
// The rotation of an effect's options: "rot" (a rotation string) when given, else "rots" (an
// array of them), else none.
LQuat effectRotation(const NativeOptions& options);
// (normalised axis x sin(a / 2), cos(a / 2)) of degrees, not wrapped.
LQuat degreesRotation(const LVec& axis, float degrees);

void registerAttackNatives(const ScriptObject& table);
void registerBulletNatives(const ScriptObject& table);
void registerPlayerMoveNatives(const ScriptObject& table);

}  // namespace kel
