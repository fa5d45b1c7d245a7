// The object context's natives of position, facing, movement, the move result, the index
// entry, the hit receivers and the own collision part.
#include "engine/field/natives/native_support.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/fixed_point.h"

namespace vor {

namespace {

// 90 degrees, the default slide and slip limit.
constexpr int32_t kRightAngle = 1608;

// Script vectors are floats; setFromFloat converts them into the fixed-point vector that the
// position calls take.
FixedVec3 fixedOf(const Vec3& v) {
    FixedVec3 out;
    out.setFromFloat({v.x, v.y, v.z});
    return out;
}

// Packs a render vector into a script vec3 of the same three components.
ScriptObject vec3Of(HSQUIRRELVM vm, const LVec& v) { return makeVec3(vm, v.x, v.y, v.z); }

// The stored position is fixed-point and is converted back to floats for the script; with no own
// object the answer is the origin.
ScriptObject objectGetPos(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return vec3Of(vm, object ? object->position().toFloat() : LVec{0, 0, 0});
}

// The argument is converted before the object check; only the setPos call depends on having an own
// object.
void objectSetPos(HSQUIRRELVM vm, ScriptObject value) {
    Object* object = ownObject(vm);
    const Vec3 v = vec3Arg(u"objectSetPos", value);
    if (object) object->setPos(fixedOf(v));
}

// Same conversion as objectSetPos, but the value goes to setPosLand.
void objectSetPosLand(HSQUIRRELVM vm, ScriptObject value) {
    Object* object = ownObject(vm);
    const Vec3 v = vec3Arg(u"objectSetPosLand", value);
    if (object) object->setPosLand(fixedOf(v));
}

// facing is in engine angle units; the script sees degrees, and 0 when there is no own object.
float objectGetRot(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return object ? kel::angleToDegrees(object->facing) : 0.0f;
}

void objectSetRot(HSQUIRRELVM vm, float degrees) {
    if (Object* object = ownObject(vm)) object->setFacing(kel::degreesToAngle(degrees));
}

// Unlike objectSetRot, this writes trackAngle directly after wrapAngle rather than going through
// setFacing.
void objectSetRotTrack(HSQUIRRELVM vm, float degrees) {
    if (Object* object = ownObject(vm))
        object->trackAngle = kel::wrapAngle(kel::degreesToAngle(degrees));
}

// True only when the object has a land triangle recorded.
bool objectIsLand(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return object && object->landTriangle;
}

// -1 stands for no own object.
int32_t objectGetUnderLandGroup(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    return object ? object->underLandGroup() : -1;
}

// A negative index returns null without calling getMapEvent, because the unsigned cast would
// otherwise turn -1 into 4294967295.
ScriptObject objectGetMapEvent(HSQUIRRELVM vm, int32_t index) {
    const Object* object = ownObject(vm);
    return object && index >= 0 ? object->getMapEvent(static_cast<uint32_t>(index))
                                : ScriptObject::makeNull(vm);
}

void objectMoveNone(HSQUIRRELVM vm) {
    if (Object* object = ownObject(vm)) object->moveNone();
}

// Speed is converted with kel::toFixed and the heading from degrees to engine angle units.
void objectMoveLand(HSQUIRRELVM vm, float speed, float degrees) {
    if (Object* object = ownObject(vm))
        object->moveLand(kel::toFixed(speed), kel::degreesToAngle(degrees));
}

// An angle key that is absent uses kRightAngle directly. The getFloat default of 90 only applies
// when the key is present with the wrong type, which fieldOptions turns into the default. slipFall
// defaults to 0.
void objectSetMoveLandOption(HSQUIRRELVM vm, int32_t flags, ScriptObject table) {
    Object* object = ownObject(vm);
    if (!object) return;
    const NativeOptions o = fieldOptions(u"objectSetMoveLandOption", table);
    const auto angle = [&](const char16_t* name) {
        return o.has(name) ? kel::degreesToAngle(o.getFloat(name, 90)) : kRightAngle;
    };
    object->setMoveLandOption(static_cast<uint32_t>(flags), angle(u"slideAngle"),
                              angle(u"slipAngle"), kel::toFixed(o.getFloat(u"slipFall", 0)));
}

// Vertical and horizontal speeds become fixed-point, the heading becomes engine angle units, and
// keep is passed through unchanged.
void objectMoveAir(HSQUIRRELVM vm, float vertical, float speed, float degrees, bool keep) {
    if (Object* object = ownObject(vm))
        object->moveAir(kel::toFixed(vertical), kel::toFixed(speed), kel::degreesToAngle(degrees),
                        keep);
}

// slideAngle follows the same present-or-kRightAngle rule as in objectSetMoveLandOption.
void objectSetMoveAirOption(HSQUIRRELVM vm, int32_t flags, ScriptObject table) {
    Object* object = ownObject(vm);
    if (!object) return;
    const NativeOptions o = fieldOptions(u"objectSetMoveAirOption", table);
    const int32_t slide =
        o.has(u"slideAngle") ? kel::degreesToAngle(o.getFloat(u"slideAngle", 90)) : kRightAngle;
    object->setMoveAirOption(static_cast<uint32_t>(flags), slide);
}

// Same conversions as objectMoveAir; parameter is passed through as given.
void objectMoveMap(HSQUIRRELVM vm, float vertical, float speed, float degrees, int32_t parameter) {
    if (Object* object = ownObject(vm))
        object->moveMap(kel::toFixed(vertical), kel::toFixed(speed), kel::degreesToAngle(degrees),
                        parameter);
}

// Sets the speed and the centre of the part rotation; a missing centre falls back to the origin
// through vec3Or.
void objectRotateMapLand(HSQUIRRELVM vm, float degrees, ScriptObject centre) {
    Object* object = ownObject(vm);
    if (!object) return;
    object->partRotationSpeed = kel::degreesToAngle(degrees);
    object->partRotationCentre = fixedOf(vec3Or(u"objectRotateMapLand", centre, Vec3{}));
}

// Always returns a table. With no own object it is empty, so a script must check for "flag", "dir"
// and "reflect" before reading them.
ScriptObject objectGetMoveResult(HSQUIRRELVM vm) {
    const Object* object = ownObject(vm);
    const ScriptObject result = ScriptObject::newTable(vm);
    if (!object) return result;
    result.setInt(u"flag", static_cast<int32_t>(object->resultFlags));
    result.setObject(u"dir", vec3Of(vm, object->direction));
    result.setObject(u"reflect", vec3Of(vm, object->reflect));
    return result;
}

// The kNoIndex bit is the inverse of check: true clears it and false sets it.
void objectSetCollMoveCheck(HSQUIRRELVM vm, bool check) {
    if (Object* object = ownObject(vm))
        object->flags =
            check ? object->flags & ~Object::kNoIndex : object->flags | Object::kNoIndex;
}

// The receiver must be 0 or 1. Only keys present are changed; "mask" keeps its low 8 bits, so
// 0x1FF is stored as 0xFF, while "flag" is stored whole.
void objectSetCollDamage(HSQUIRRELVM vm, int32_t receiver, ScriptObject table) {
    Object* object = ownObject(vm);
    if (!object || !receiverArg(u"objectSetCollDamage", receiver) || table.isNull()) return;
    HitReceiver& r = object->receivers[receiver];
    if (table.hasSlot(u"mask"))
        r.mask = static_cast<uint32_t>(table.getSlot(u"mask").toInt()) & 0xFFu;
    if (table.hasSlot(u"flag")) r.flag = static_cast<uint32_t>(table.getSlot(u"flag").toInt());
}

// Returns the receiver's stored notifies object itself; null for a missing object or a bad
// receiver.
ScriptObject objectGetDamageNotifies(HSQUIRRELVM vm, int32_t receiver) {
    const Object* object = ownObject(vm);
    if (!object || !receiverArg(u"objectGetDamageNotifies", receiver))
        return ScriptObject::makeNull(vm);
    return object->receivers[receiver].notifies;
}

// The value is stored as given, null included.
void objectSetSystemDamageNotify(HSQUIRRELVM vm, int32_t receiver, ScriptObject value) {
    Object* object = ownObject(vm);
    if (object && receiverArg(u"objectSetSystemDamageNotify", receiver))
        object->receivers[receiver].systemDamageNotify = value;
}

// A null name is passed on as the empty string.
void objectLoadCollMap(HSQUIRRELVM vm, const char16_t* name) {
    if (Object* object = ownObject(vm)) object->loadCollMap(name ? name : u"");
}

void objectSetCollMapEnable(HSQUIRRELVM vm, bool enable) {
    if (Object* object = ownObject(vm)) object->setCollMapEnable(enable);
}

}  // namespace

// Binds the script names to the move, receiver and collision natives; registerObjectNatives calls
// this second.
void registerObjectMoveNatives(const ScriptObject& table) {
    table.addFunction(u"objectGetPos", &objectGetPos)
        .addFunction(u"objectSetPos", &objectSetPos)
        .addFunction(u"objectSetPosLand", &objectSetPosLand)
        .addFunction(u"objectGetRot", &objectGetRot)
        .addFunction(u"objectSetRot", &objectSetRot)
        .addFunction(u"objectSetRotTrack", &objectSetRotTrack)
        .addFunction(u"objectIsLand", &objectIsLand)
        .addFunction(u"objectGetUnderLandGroup", &objectGetUnderLandGroup)
        .addFunction(u"objectGetMapEvent", &objectGetMapEvent)
        .addFunction(u"objectMoveNone", &objectMoveNone)
        .addFunction(u"objectMoveLand", &objectMoveLand)
        .addFunction(u"objectSetMoveLandOption", &objectSetMoveLandOption)
        .addFunction(u"objectMoveAir", &objectMoveAir)
        .addFunction(u"objectSetMoveAirOption", &objectSetMoveAirOption)
        .addFunction(u"objectMoveMap", &objectMoveMap)
        .addFunction(u"objectRotateMapLand", &objectRotateMapLand)
        .addFunction(u"objectGetMoveResult", &objectGetMoveResult)
        .addFunction(u"objectSetCollMoveCheck", &objectSetCollMoveCheck)
        .addFunction(u"objectSetCollDamage", &objectSetCollDamage)
        .addFunction(u"objectGetDamageNotifies", &objectGetDamageNotifies)
        .addFunction(u"objectSetSystemDamageNotify", &objectSetSystemDamageNotify)
        .addFunction(u"objectLoadCollMap", &objectLoadCollMap)
        .addFunction(u"objectSetCollMapEnable", &objectSetCollMapEnable);
}

}  // namespace vor
