/*
 * Turns the ids and indices that object-context scripts pass into the calling object's geometries,
 * animation records, extend slots and receivers, reporting each bad one. Every lookup ends in null
 * or false after its report, so a native can simply return. The object context's table is built by
 * running the geometry, move and attack registration parts in that order.
 */
#include "engine/field/natives/object_native_support.h"

#include <vector>

#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/script/script_native.h"
#include "engine/simulation/rotation.h"

namespace vor {

// The kind() check decides the downcast, so a script running for a non-object entity gets null.
Object* ownObject(HSQUIRRELVM vm) {
    Base* entity = callingEntity(vm);
    return entity && entity->kind() == BaseKind::Object ? static_cast<Object*>(entity) : nullptr;
}

// An id of 0 or below skips the lookup and is reported just like an unknown id.
Geometry* geometryArg(Object& object, const char16_t* native, int32_t id) {
    Geometry* geometry = id > 0 ? object.findGeometry(static_cast<uint32_t>(id)) : nullptr;
    if (!geometry) scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid geometry(%d)", native, id);
    return geometry;
}

// Same rule as geometryArg, searched among the object's animation records.
GeometryAnim* animationArg(Object& object, const char16_t* native, int32_t id) {
    GeometryAnim* record = id > 0 ? object.findAnimation(static_cast<uint32_t>(id)) : nullptr;
    if (!record) scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid animation(%d)", native, id);
    return record;
}

bool slotArg(const Object& object, const char16_t* native, int32_t slot) {
    if (slot >= 0 && static_cast<uint32_t>(slot) < object.extendCount()) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: slot out of range(%d)", native, slot);
    return false;
}

// The two receivers are fixed and do not depend on the object.
bool receiverArg(const char16_t* native, int32_t receiver) {
    if (receiver == 0 || receiver == 1) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: receiver out of range(%d)", native, receiver);
    return false;
}

// Id 0 means none and reaches the script as null.
ScriptObject idValue(HSQUIRRELVM vm, uint32_t id) {
    return id ? ScriptObject::fromInt(vm, static_cast<int32_t>(id)) : ScriptObject::makeNull(vm);
}

// "rot" takes precedence over "rots"; each element of "rots" is read as a string in array order.
LQuat rotationOption(const NativeOptions& options) {
    if (options.has(u"rot")) return kel::rotationFromString(options.getString(u"rot", u""));
    const ScriptObject rots = options.get(u"rots");
    if (rots.getType() != OT_ARRAY) return kel::kIdentityRotation;
    std::vector<const char16_t*> texts;
    for (int32_t i = 0; i < rots.size(); ++i) texts.push_back(rots.getStringAt(i));
    return kel::rotationFromStrings(texts);
}

void registerObjectNatives(const ScriptObject& table) {
    registerObjectGeometryNatives(table);
    registerObjectMoveNatives(table);
    registerObjectAttackNatives(table);
}

}  // namespace vor
