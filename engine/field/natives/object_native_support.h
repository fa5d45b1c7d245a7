#pragma once
// What the object context's natives share: the calling object, its geometries, records and
// slots by the ids and indices scripts pass (others reported as bad script input), and option
// values read from tables with their defaults.
#include <cstdint>

#include "engine/field/object.h"
#include "engine/script/native_args.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace vor {

// The object whose script calls, or null for a script of another entity.
Object* ownObject(HSQUIRRELVM vm);
// The object's geometry or animation record of the id, or null (reported).
Geometry* geometryArg(Object& object, const char16_t* native, int32_t id);
GeometryAnim* animationArg(Object& object, const char16_t* native, int32_t id);
// Whether the slot lies below the object's slot count (another one is reported).
bool slotArg(const Object& object, const char16_t* native, int32_t slot);
// Whether the receiver index is 0 or 1 (another one is reported).
bool receiverArg(const char16_t* native, int32_t receiver);

// A record or geometry as a script value: its id, or null.
ScriptObject idValue(HSQUIRRELVM vm, uint32_t id);

// The options of a native: a number, bool or string of the wrong type keeps its default, as
// the engine's key readers do.
inline NativeOptions fieldOptions(const char16_t* native, const ScriptObject& table) {
    return NativeOptions(native, table, WrongOption::Default);
}
inline LVec lvecOf(const Vec3& v) { return LVec{v.x, v.y, v.z}; }
// "rot" as one rotation string, else "rots" as an array of them; else the identity.
LQuat rotationOption(const NativeOptions& options);

void registerObjectGeometryNatives(const ScriptObject& table);
void registerObjectMoveNatives(const ScriptObject& table);

}  // namespace vor
