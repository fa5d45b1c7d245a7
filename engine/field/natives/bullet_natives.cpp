// The bullet natives of the system context: types, motions and dynamic definitions made from
// option tables and handed to scripts as ids, bullets requested, removed and their removal
// recorded; and the object context's two dynamic-attack natives.
#include <vector>

#include "engine/field/natives/native_support.h"
#include "engine/field/natives/natives.h"
#include "engine/field/natives/object_native_support.h"
#include "engine/script/script_native.h"
#include "engine/script/vec3.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"

namespace vor {

namespace {

// An entry of a bind array: motion, flags, position, rotation, target offset, then the
// optional trackRotLimit and timeout.
constexpr int32_t kBindEntries = 5;
constexpr uint32_t kBindHasLimit = 1u << 2;
constexpr uint32_t kBindHasTimeout = 1u << 3;

BulletManager* bulletsOf(HSQUIRRELVM vm, const char16_t* native) {
    Engine* engine = callingFieldEngine(vm);
    World* world = engine ? worldArg(*engine, native) : nullptr;
    return world ? world->bullets.get() : nullptr;
}

void reportInvalid(const char16_t* native, const char16_t* kind, int32_t id) {
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid %ls(%d)", native, kind, id);
}

const char16_t* stringOption(const ScriptObject& table, const char16_t* name) {
    if (table.isNull() || !table.hasSlot(name)) return nullptr;
    return table.getSlot(name).asString();
}

bool boolOption(const ScriptObject& table, const char16_t* name) {
    return !table.isNull() && table.hasSlot(name) && table.getBool(name);
}

ScriptObject valueOption(const ScriptObject& table, const char16_t* name) {
    if (table.isNull() || !table.hasSlot(name)) return ScriptObject();
    return table.getSlot(name);
}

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
    for (int32_t k = 0; k + kBindEntries <= size;) {
        const uint32_t flags = static_cast<uint32_t>(array.getIntAtOr(k + 1, 0));
        const int32_t length =
            kBindEntries + ((flags & kBindHasLimit) ? 1 : 0) + ((flags & kBindHasTimeout) ? 1 : 0);
        if (k + length > size) break;
        kel::FieldBindText bind;
        const int32_t motionId = array.getIntAtOr(k, 0);
        if (bullets.motion(static_cast<uint32_t>(motionId)))
            bind.motion = static_cast<uint32_t>(motionId);
        else
            reportInvalid(u"bulletDefineMotion", u"bullet motion", motionId);
        bind.flags = flags;
        bind.position = array.getStringAt(k + 2);
        const ScriptObject rotation = array.getIndex(k + 3);
        if (rotation.getType() == OT_ARRAY)
            bind.rotations = stringsOf(rotation);
        else
            bind.rotation = rotation.asString();
        bind.targetOffset = array.getStringAt(k + 4);
        int32_t at = k + kBindEntries;
        if (flags & kBindHasLimit)
            bind.trackRotLimit = kel::degreesToAngle(array.getFloatAtOr(at++, 360.0f));
        if (flags & kBindHasTimeout) bind.timeout = array.getIntAtOr(at++, -1);
        binds.push_back(bind);
        k += length;
    }
    return binds;
}

kel::EventRow rowOf(BulletManager& bullets, const ScriptObject& table) {
    kel::EventRow row;
    row.frame = intOption(table, u"frame", 0);
    row.move = stringOption(table, u"move");
    row.lockon = stringOption(table, u"lockon");
    row.rot = stringOption(table, u"rot");
    if (!row.rot) row.rots = stringsOf(valueOption(table, u"rots"));
    row.drot = stringOption(table, u"drot");
    if (!row.drot) row.drots = stringsOf(valueOption(table, u"drots"));
    row.rotYTop = boolOption(table, u"rotYTop");
    row.genRand = stringOption(table, u"genRand");
    row.genSet = stringOption(table, u"genSet");
    row.genPat = stringOption(table, u"genPat");
    row.genColl = stringOption(table, u"genColl");
    row.genTimeout = stringOption(table, u"genTimeout");
    row.fieldBinds = bindsOf(bullets, valueOption(table, u"binds"));
    return row;
}

int32_t bulletDefineType(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineType");
    if (!bullets) return 0;
    BulletTypeDef definition;
    const char16_t* base = stringOption(table, u"baseDir");
    definition.baseDirectory = base && base[0] ? base : callingDirectory(vm);
    const char16_t* name = stringOption(table, u"geometryName");
    definition.geometryName = name ? name : u"";
    definition.notifies = valueOption(table, u"notifies");
    definition.count = intOption(table, u"count", 0);
    return static_cast<int32_t>(bullets->defineType(definition));
}

void bulletShareType(HSQUIRRELVM vm, int32_t id) {
    BulletManager* bullets = bulletsOf(vm, u"bulletShareType");
    if (!bullets) return;
    if (BulletType* type = bullets->type(static_cast<uint32_t>(id)))
        bullets->shareType(*type);
    else
        reportInvalid(u"bulletShareType", u"bullet type", id);
}

int32_t bulletDefineMotion(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineMotion");
    if (!bullets) return 0;
    const int32_t typeId = intOption(table, u"type", 0);
    BulletType* type = bullets->type(static_cast<uint32_t>(typeId));
    if (!type) {
        reportInvalid(u"bulletDefineMotion", u"bullet type", typeId);
        return 0;
    }
    std::vector<kel::EventRow> rows;
    const ScriptObject events = valueOption(table, u"events");
    if (!events.isNull()) {
        if (events.getType() != OT_ARRAY) {
            scriptReportError(PEL_REPORT_MESSAGE, u"%ls: events is not an array",
                              u"bulletDefineMotion");
            return 0;
        }
        for (int32_t i = 0; i < events.size(); ++i) {
            const ScriptObject row = events.getIndexOrError(i);
            if (row.getType() != OT_TABLE) return 0;
            rows.push_back(rowOf(*bullets, row));
        }
    }
    // The row strings live in the table, which the call holds until the compiler is done.
    return static_cast<int32_t>(bullets->compileMotion(
        *type, static_cast<uint32_t>(intOption(table, u"flag", 0)), intOption(table, u"timeout", 0),
        valueOption(table, u"notifies"), rows));
}

int32_t bulletDefineDynamic(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = bulletsOf(vm, u"bulletDefineDynamic");
    if (!bullets) return 0;
    return static_cast<int32_t>(
        bullets->defineDynamic(static_cast<uint32_t>(intOption(table, u"flag", 0)),
                               intOption(table, u"timeout", 0), valueOption(table, u"notifies")));
}

// An object of the id (0: the current entity), or null: another entity is reported.
Object* objectArg(Engine& engine, const char16_t* native, int32_t id) {
    Base* base = entityArg(engine, native, id);
    if (!base) return nullptr;
    if (base->kind() == BaseKind::Object) return static_cast<Object*>(base);
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: not an object(%d)", native, id);
    return nullptr;
}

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
    request.position = vec3Option(u"bulletAdd", table, u"pos", {0, 0, 0});
    if (!table.isNull() && table.hasSlot(u"rotAxis")) {
        const LVec axis = vec3Option(u"bulletAdd", table, u"rotAxis", {0, 0, 0});
        const float degrees = floatOption(table, u"rotAngle", 0.0f);
        request.rotation = kel::axisRotation(axis, kel::degreesToRadians(degrees));
    }
    request.owner = objectArg(engine, u"bulletAdd", intOption(table, u"owner", 0));
    if (!request.owner) return false;
    request.flags = boolOption(table, u"ownerTrack") ? BulletAddRequest::kAttached
                                                     : BulletAddRequest::kRelative;
    request.collAttackMask = static_cast<uint32_t>(intOption(table, u"collAttackMask", 0));
    request.trackRotLimit = kel::degreesToAngle(floatOption(table, u"trackRotLimit", 360.0f));
    const int32_t targetId = intOption(table, u"target", 0);
    if (targetId != 0) {
        request.target = objectArg(engine, u"bulletAdd", targetId);
        if (!request.target) return false;
    }
    request.targetOffset = vec3Option(u"bulletAdd", table, u"targetOffset", {0, 0, 0});
    if (boolOption(table, u"targetOffsetFix")) request.flags |= BulletAddRequest::kFixedOffset;
    request.lockonBias = floatOption(table, u"lockonBias", 1.0f);
    request.timeout = intOption(table, u"timeout", -1);
    request.ownerTrackAngle = request.owner->trackAngle;
    return bullets->add(request);
}

int32_t bulletGetTaskCount(HSQUIRRELVM) { return 0; }

void bulletRemoveAll(HSQUIRRELVM vm, bool record) {
    if (BulletManager* bullets = bulletsOf(vm, u"bulletRemoveAll")) bullets->removeAll(record);
}

ScriptObject bulletGetRemoveHistory(HSQUIRRELVM vm) {
    BulletManager* bullets = bulletsOf(vm, u"bulletGetRemoveHistory");
    if (!bullets || bullets->removeHistory().isNull()) return ScriptObject::makeNull(vm);
    return bullets->removeHistory();
}

void objectSetAttackDynamic(HSQUIRRELVM vm, int32_t id, int32_t mask) {
    Object* object = ownObject(vm);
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
    table.addFunction(u"objectSetAttackDynamic", &objectSetAttackDynamic)
        .addFunction(u"objectClearAttackDynamic", &objectClearAttackDynamic);
}

}  // namespace vor
