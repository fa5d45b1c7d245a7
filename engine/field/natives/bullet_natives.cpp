// The bullet natives of the system context: types, motions and dynamic definitions made from
// option tables and handed to scripts as ids, bullets requested, removed and their removal
// recorded; and the object context's two dynamic-attack natives.
#include <vector>

#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/script/native_args.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"

namespace vor {

namespace {

// An entry of a bind array: motion, flags, position, rotation, target offset, then the
// optional trackRotLimit and timeout.
constexpr int32_t kBindEntries = 5;
// Flag bits of a bind entry that each add one optional trailing value, the limit first and then
// the timeout.
constexpr uint32_t kBindHasLimit = 1u << 2;
constexpr uint32_t kBindHasTimeout = 1u << 3;

// Returns null when there is no calling field engine, no world for the native, or no bullet
// manager. Every native then returns its default.
BulletManager* bulletsOf(HSQUIRRELVM vm, const char16_t* native) {
    Engine* engine = callingFieldEngine(vm);
    World* world = engine ? worldArg(*engine, native) : nullptr;
    return world ? world->bullets.get() : nullptr;
}

void reportInvalid(const char16_t* native, const char16_t* kind, int32_t id) {
    // The report carries the native's name, what kind of id it was, and the id.
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid %ls(%d)", native, kind, id);
}

// Each element is read as a string; anything but an array gives an empty list.
std::vector<const char16_t*> stringsOf(const ScriptObject& array) {
    std::vector<const char16_t*> texts;
    if (array.getType() != OT_ARRAY) return texts;
    for (int32_t i = 0; i < array.size(); ++i) texts.push_back(array.getStringAt(i));
    return texts;
}

// The entries laid one after another; reading stops at the first that does not fit wholly.
// A motion id that names no motion is reported and spawns nothing.
std::vector<kel::FieldBindText> bindsOf(BulletManager& bullets, const ScriptObject& array) {
    std::vector<kel::FieldBindText> binds;
    if (array.getType() != OT_ARRAY) return binds;
    const int32_t size = array.size();
    // k moves on by each entry's own length. With both option bits set, an entry takes 7 values,
    // so in an array of 12 a second entry fits only if neither of its bits is set.
    for (int32_t k = 0; k + kBindEntries <= size;) {
        // The flags are read first, because they decide how many values the entry has.
        const uint32_t flags = static_cast<uint32_t>(array.getIntAtOr(k + 1, 0));
        const int32_t length =
            kBindEntries + ((flags & kBindHasLimit) ? 1 : 0) + ((flags & kBindHasTimeout) ? 1 : 0);
        if (k + length > size) break;
        kel::FieldBindText bind;
        const int32_t motionId = array.getIntAtOr(k, 0);
        // An unknown motion leaves bind.motion as constructed, and the bind is still kept. The
        // report names bulletDefineMotion, whose rows carry the binds.
        if (bullets.motion(static_cast<uint32_t>(motionId)))
            bind.motion = static_cast<uint32_t>(motionId);
        else
            reportInvalid(u"bulletDefineMotion", u"bullet motion", motionId);
        bind.flags = flags;
        bind.position = array.getStringAt(k + 2);
        // The rotation slot holds either an array of strings, which fills rotations, or a single
        // string, which fills rotation.
        const ScriptObject rotation = array.getIndex(k + 3);
        if (rotation.getType() == OT_ARRAY)
            bind.rotations = stringsOf(rotation);
        else
            bind.rotation = rotation.asString();
        bind.targetOffset = array.getStringAt(k + 4);
        int32_t at = k + kBindEntries;
        // at walks past the optional values in flag order. Values that cannot be read default to
        // 360 degrees and -1.
        if (flags & kBindHasLimit)
            bind.trackRotLimit = kel::degreesToAngle(array.getFloatAtOr(at++, 360.0f));
        if (flags & kBindHasTimeout) bind.timeout = array.getIntAtOr(at++, -1);
        binds.push_back(bind);
        k += length;
    }
    return binds;
}

// Reads each event row table by option name; absent strings stay null.
kel::EventRow rowOf(BulletManager& bullets, const ScriptObject& table) {
    const NativeOptions o = fieldOptions(u"bulletDefineMotion", table);
    kel::EventRow row;
    row.frame = o.getInt(u"frame", 0);
    row.move = o.getString(u"move", nullptr);
    row.lockon = o.getString(u"lockon", nullptr);
    row.rot = o.getString(u"rot", nullptr);
    // rots and drots are read only when the single rot or drot is absent.
    if (!row.rot) row.rots = stringsOf(o.get(u"rots"));
    row.drot = o.getString(u"drot", nullptr);
    if (!row.drot) row.drots = stringsOf(o.get(u"drots"));
    row.rotYTop = o.getBool(u"rotYTop", false);
    row.genRand = o.getString(u"genRand", nullptr);
    row.genSet = o.getString(u"genSet", nullptr);
    row.genPat = o.getString(u"genPat", nullptr);
    row.genColl = o.getString(u"genColl", nullptr);
    row.genTimeout = o.getString(u"genTimeout", nullptr);
    row.fieldBinds = bindsOf(bullets, o.get(u"binds"));
    return row;
}

// Returns the manager's id for the new type, or 0 when there is no manager.
int32_t bulletDefineType(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineType");
    if (!bullets) return 0;
    const NativeOptions o = fieldOptions(u"bulletDefineType", table);
    BulletTypeDef definition;
    const char16_t* base = o.getString(u"baseDir", nullptr);
    // A missing or empty baseDir falls back to the calling script's directory.
    definition.baseDirectory = base && base[0] ? base : callingDirectory(vm);
    const char16_t* name = o.getString(u"geometryName", nullptr);
    // A missing geometryName becomes an empty string rather than null.
    definition.geometryName = name ? name : u"";
    definition.notifies = o.get(u"notifies");
    definition.count = o.getInt(u"count", 0);
    return static_cast<int32_t>(bullets->defineType(definition));
}

void bulletShareType(HSQUIRRELVM vm, int32_t id) {
    BulletManager* bullets = bulletsOf(vm, u"bulletShareType");
    if (!bullets) return;
    // An unknown id is reported and nothing is shared.
    if (BulletType* type = bullets->type(static_cast<uint32_t>(id)))
        bullets->shareType(*type);
    else
        reportInvalid(u"bulletShareType", u"bullet type", id);
}

int32_t bulletDefineMotion(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineMotion");
    if (!bullets) return 0;
    const NativeOptions o = fieldOptions(u"bulletDefineMotion", table);
    const int32_t typeId = o.getInt(u"type", 0);
    // The motion's type must exist; an unknown one is reported and gives id 0.
    BulletType* type = bullets->type(static_cast<uint32_t>(typeId));
    if (!type) {
        reportInvalid(u"bulletDefineMotion", u"bullet type", typeId);
        return 0;
    }
    std::vector<kel::EventRow> rows;
    const ScriptObject events = o.get(u"events");
    // Missing events give a motion with no rows. Events that are not an array are reported and
    // give 0.
    if (!events.isNull()) {
        if (events.getType() != OT_ARRAY) {
            scriptReportError(PEL_REPORT_MESSAGE, u"%ls: events is not an array",
                              u"bulletDefineMotion");
            return 0;
        }
        for (int32_t i = 0; i < events.size(); ++i) {
            const ScriptObject row = events.getIndexOrError(i);
            // Any element that is not a table abandons the whole definition with 0, and this code
            // adds no report of its own.
            if (row.getType() != OT_TABLE) return 0;
            rows.push_back(rowOf(*bullets, row));
        }
    }
    // The row strings live in the table, which the call holds until the compiler is done.
    return static_cast<int32_t>(
        bullets->compileMotion(*type, static_cast<uint32_t>(o.getInt(u"flag", 0)),
                               o.getInt(u"timeout", 0), o.get(u"notifies"), rows));
}

// Only flag, timeout and notifies are read. The id from defineDynamic is returned, or 0 when there
// is no manager.
int32_t bulletDefineDynamic(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineDynamic");
    if (!bullets) return 0;
    const NativeOptions o = fieldOptions(u"bulletDefineDynamic", table);
    return static_cast<int32_t>(bullets->defineDynamic(
        static_cast<uint32_t>(o.getInt(u"flag", 0)), o.getInt(u"timeout", 0), o.get(u"notifies")));
}

// An object of the id (0: the current entity), or null: another entity is reported.
Object* objectArg(Engine& engine, const char16_t* native, int32_t id) {
    Base* base = entityArg(engine, native, id);
    if (!base) return nullptr;
    // Entities of any other kind are reported as not objects.
    if (base->kind() == BaseKind::Object) return static_cast<Object*>(base);
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: not an object(%d)", native, id);
    return nullptr;
}

// Any failure (an unknown motion, a missing owner or an unknown target) returns false before add
// is called.
bool bulletAdd(HSQUIRRELVM vm, int32_t motionId, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletAdd");
    if (!bullets) return false;
    Engine& engine = bullets->engine();
    BulletAddRequest request;
    request.motion = bullets->motion(static_cast<uint32_t>(motionId));
    if (!request.motion) {
        reportInvalid(u"bulletAdd", u"bullet motion", motionId);
        return false;
    }
    const NativeOptions o = fieldOptions(u"bulletAdd", table);
    request.position = lvecOf(o.getVec3(u"pos", Vec3{0, 0, 0}));
    // A rotation is set only when rotAxis is given; rotAngle is in degrees and defaults to 0.
    if (o.has(u"rotAxis")) {
        const LVec axis = lvecOf(o.getVec3(u"rotAxis", Vec3{0, 0, 0}));
        const float degrees = o.getFloat(u"rotAngle", 0.0f);
        request.rotation = kel::axisRotation(axis, kel::degreesToRadians(degrees));
    }
    // owner defaults to 0, which means the current entity, and it must be an object.
    request.owner = objectArg(engine, u"bulletAdd", o.getInt(u"owner", 0));
    if (!request.owner) return false;
    // ownerTrack chooses between attached and relative, and targetOffsetFix adds kFixedOffset on
    // top.
    request.flags =
        o.getBool(u"ownerTrack", false) ? BulletAddRequest::kAttached : BulletAddRequest::kRelative;
    request.collAttackMask = static_cast<uint32_t>(o.getInt(u"collAttackMask", 0));
    request.trackRotLimit = kel::degreesToAngle(o.getFloat(u"trackRotLimit", 360.0f));
    const int32_t targetId = o.getInt(u"target", 0);
    // A target of 0 means no target, not the current entity.
    if (targetId != 0) {
        request.target = objectArg(engine, u"bulletAdd", targetId);
        if (!request.target) return false;
    }
    request.targetOffset = lvecOf(o.getVec3(u"targetOffset", Vec3{0, 0, 0}));
    if (o.getBool(u"targetOffsetFix", false)) request.flags |= BulletAddRequest::kFixedOffset;
    request.lockonBias = o.getFloat(u"lockonBias", 1.0f);
    request.timeout = o.getInt(u"timeout", -1);
    // The owner's trackAngle is copied at the time of the request.
    request.ownerTrackAngle = request.owner->trackAngle;
    return bullets->add(request);
}

// Always reports zero tasks.
int32_t bulletGetTaskCount(HSQUIRRELVM) { return 0; }

void bulletRemoveAll(HSQUIRRELVM vm, bool record) {
    if (BulletManager* bullets = bulletsOf(vm, u"bulletRemoveAll")) bullets->removeAll(record);
}

ScriptObject bulletGetRemoveHistory(HSQUIRRELVM vm) {
    BulletManager* bullets = bulletsOf(vm, u"bulletGetRemoveHistory");
    // A null history comes back as a fresh script null.
    if (!bullets || bullets->removeHistory().isNull()) return ScriptObject::makeNull(vm);
    return bullets->removeHistory();
}

void objectSetAttackDynamic(HSQUIRRELVM vm, int32_t id, int32_t mask) {
    Object* object = ownObject(vm);
    // The manager is looked up only when the calling script has its own object.
    BulletManager* bullets = object ? bulletsOf(vm, u"objectSetAttackDynamic") : nullptr;
    if (!bullets) return;
    if (const DynamicDef* definition = bullets->dynamic(static_cast<uint32_t>(id)))
        object->setDynamicAttack(*definition, static_cast<uint32_t>(mask));
    else
        reportInvalid(u"objectSetAttackDynamic", u"dynamic", id);
}

void objectClearAttackDynamic(HSQUIRRELVM vm) {
    if (Object* object = ownObject(vm)) object->clearDynamicAttack();
}

}  // namespace

void registerBulletNatives(const ScriptObject& table) {
    // The names that scripts use to call these natives.
    table.addFunction(u"bulletDefineType", &bulletDefineType)
        .addFunction(u"bulletShareType", &bulletShareType)
        .addFunction(u"bulletDefineMotion", &bulletDefineMotion)
        .addFunction(u"bulletDefineDynamic", &bulletDefineDynamic)
        .addFunction(u"bulletAdd", &bulletAdd)
        .addFunction(u"bulletGetTaskCount", &bulletGetTaskCount)
        .addFunction(u"bulletRemoveAll", &bulletRemoveAll)
        .addFunction(u"bulletGetRemoveHistory", &bulletGetRemoveHistory);
}

void registerObjectAttackNatives(const ScriptObject& table) {
    // The attack natives go into a separate table from the bullet ones.
    table.addFunction(u"objectSetAttackDynamic", &objectSetAttackDynamic)
        .addFunction(u"objectClearAttackDynamic", &objectClearAttackDynamic);
}

}  // namespace vor
