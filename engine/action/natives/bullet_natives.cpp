// The attack and bullet natives of the player context: damage definitions, attacks and their
// arming, bullet types and motions, and bullets fired; and the ctrl context's bullet report.
#include <cmath>
#include <vector>

#include "engine/action/bullet_manager.h"
#include "engine/action/natives/native_support.h"
#include "engine/action/natives/player_natives.h"
#include "engine/script/script_native.h"
#include "engine/simulation/angles.h"
#include "engine/simulation/rotation.h"

namespace kel {

namespace {

// Below this many degrees a bind or a bullet is not turned.
constexpr float kNoTurn = 0.0001f;

// Null without a calling player, so each native needs only one check before using the manager.
BulletManager* managerOf(Player* player) {
    return player ? player->engine()->bulletManager() : nullptr;
}

int32_t idOf(const ScriptObject& handle) { return handle.toInt(); }

void reportInvalid(const char16_t* native, const char16_t* kind, int32_t id) {
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: invalid %ls(%d)", native, kind, id);
}

// An unknown id is reported under the calling native's name and gives null, so callers only test
// the result.
BulletMotion* motionArg(BulletManager& bullets, const ScriptObject& handle,
                        const char16_t* native) {
    BulletMotion* motion = bullets.motion(static_cast<uint32_t>(idOf(handle)));
    if (!motion) reportInvalid(native, u"bullet motion", idOf(handle));
    return motion;
}

// Parsed without inherit: absent lists become a lone end mark and absent numbers 0. The returned
// id is what playerSetAttackDefine takes back; 0 without a calling player.
int32_t playerDefineAttack(HSQUIRRELVM vm, ScriptObject table) {
    Player* player = callingPlayer(vm);
    if (!player) return 0;
    DamageNotify damage;
    DamageNotify::parse(damage, NativeOptions(u"playerDefineAttack", table), false);
    return static_cast<int32_t>(player->addAttackDefinition(damage));
}

// 0 when no attack is armed.
int32_t playerGetAttackDefine(HSQUIRRELVM vm) {
    Player* player = callingPlayer(vm);
    return player && player->armedAttack ? static_cast<int32_t>(player->armedAttack->id) : 0;
}

// An unknown id is reported and leaves the armed attack as it was.
void playerSetAttackDefine(HSQUIRRELVM vm, ScriptObject handle) {
    Player* player = callingPlayer(vm);
    if (!player) return;
    AttackDefinition* attack = player->attackIds.find(static_cast<uint32_t>(idOf(handle)));
    if (!attack) {
        reportInvalid(u"playerSetAttackDefine", u"attack", idOf(handle));
        return;
    }
    player->armedAttack = attack;
}

void playerClearAttackDefine(HSQUIRRELVM vm) {
    if (Player* player = callingPlayer(vm)) player->armedAttack = nullptr;
}

// The type belongs to the calling player's slot and directory, and its damage is parsed without
// inherit.
int32_t bulletDefineType(HSQUIRRELVM vm, ScriptObject table) {
    Player* player = callingPlayer(vm);
    BulletManager* bullets = managerOf(player);
    if (!bullets) return 0;
    BulletTypeDefinition definition;
    definition.ownerSlot = player->slot();
    definition.ownerDirectory = player->directory();
    const NativeOptions options(u"bulletDefineType", table);
    definition.geometryName = options.getString(u"geometryName", nullptr);
    DamageNotify::parse(definition.damage, options, false);
    definition.count = options.getInt(u"count", 0);
    // A count above the bound is only reported here and still passed on; createType bounds it, and
    // a negative count is not reported at all.
    if (definition.count > kMaxBulletInstances) {
        scriptReportError(PEL_REPORT_MESSAGE, u"%ls: count out of range(%d)", u"bulletDefineType",
                          definition.count);
    }
    return static_cast<int32_t>(bullets->createType(definition));
}

// Five entries per bind; a rest that does not fill a bind is dropped. A motion handle that
// names no motion is reported and leaves the bind without one; the vectors may be null.
std::vector<MotionBind> bindsOf(BulletManager& bullets, const ScriptObject& array) {
    std::vector<MotionBind> binds;
    if (array.getType() != OT_ARRAY) return binds;
    const char16_t* native = u"bulletDefineMotion";
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    // Example: 12 entries make 2 binds and the last 2 entries are dropped.
    const int32_t count = array.size() / 5;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = 5 * i;
        MotionBind bind;
        const ScriptObject handle = array.getIndex(at);
        if (BulletMotion* motion = motionArg(bullets, handle, native)) bind.motion = motion->id;
        bind.offset = fixedOf(vec3Or(native, array.getIndex(at + 1), zero));
        const ScriptObject axisValue = array.getIndex(at + 2);
        const Vec3* axis = vec3OrNull(native, axisValue);
        const float degrees = array.getFloatAtOr(at + 3, 0.0f);
        // A rotation is set only with an axis and a turn of at least kNoTurn degrees either way;
        // otherwise the bind keeps its default rotation.
        if (axis && !(std::fabs(degrees) < kNoTurn))
            bind.rotation = degreesRotation({axis->x, axis->y, axis->z}, degrees);
        bind.targetOffset = fixedOf(vec3Or(native, array.getIndex(at + 4), zero));
        binds.push_back(bind);
    }
    return binds;
}

// A value that is not an array gives an empty list; each element is read as a string.
std::vector<const char16_t*> stringsOf(const ScriptObject& array) {
    std::vector<const char16_t*> texts;
    if (array.getType() != OT_ARRAY) return texts;
    const int32_t count = array.size();
    for (int32_t i = 0; i < count; ++i) texts.push_back(array.getStringAt(i));
    return texts;
}

EventRow rowOf(BulletManager& bullets, const ScriptObject& table) {
    const NativeOptions o(u"bulletDefineMotion", table);
    EventRow row;
    row.frame = o.getInt(u"frame", 0);
    row.move = o.getString(u"move", nullptr);
    row.lockon = o.getString(u"lockon", nullptr);
    row.rot = o.getString(u"rot", nullptr);
    // A single rot string wins: the rots list is read only when rot is absent, and likewise drot
    // over drots below.
    if (!row.rot) row.rots = stringsOf(o.get(u"rots"));
    row.drot = o.getString(u"drot", nullptr);
    if (!row.drot) row.drots = stringsOf(o.get(u"drots"));
    row.rotYTop = o.getBool(u"rotYTop", false);
    row.genRand = o.getString(u"genRand", nullptr);
    row.genSet = o.getString(u"genSet", nullptr);
    row.genPat = o.getString(u"genPat", nullptr);
    row.genColl = o.getString(u"genColl", nullptr);
    row.binds = bindsOf(bullets, o.get(u"binds"));
    return row;
}

// The damage is parsed with inherit, so absent values stay unset and are taken from the type. An
// unknown type id is reported and returns 0 before any row is read.
int32_t bulletDefineMotion(HSQUIRRELVM vm, ScriptObject table) {
    BulletManager* bullets = managerOf(callingPlayer(vm));
    if (!bullets) return 0;
    const NativeOptions options(u"bulletDefineMotion", table);
    const int32_t typeId = options.getInt(u"type", 0);
    BulletMotionDefinition definition;
    definition.type = bullets->type(static_cast<uint32_t>(typeId));
    if (!definition.type) {
        reportInvalid(u"bulletDefineMotion", u"bullet type", typeId);
        return 0;
    }
    definition.flags = options.getInt(u"flags", 0);
    definition.timeout = options.getInt(u"timeout", 0);
    DamageNotify::parse(definition.damage, options, true);
    std::vector<EventRow> rows;
    const ScriptObject events = options.get(u"events");
    // Events that are not an array give no rows, and the motion is compiled without any.
    if (events.getType() == OT_ARRAY) {
        const int32_t count = events.size();
        for (int32_t i = 0; i < count; ++i) rows.push_back(rowOf(*bullets, events.getIndex(i)));
    }
    // The row strings live in the table, which the call holds until the compiler is done.
    return static_cast<int32_t>(bullets->compileMotion(definition, rows));
}

// False for an unknown motion, which is also reported, as well as when the type has no room.
bool bulletCanAdd(HSQUIRRELVM vm, ScriptObject handle) {
    BulletManager* bullets = managerOf(callingPlayer(vm));
    BulletMotion* motion = bullets ? motionArg(*bullets, handle, u"bulletCanAdd") : nullptr;
    return motion && bullets->canQueue(*motion);
}

bool bulletAdd(HSQUIRRELVM vm, ScriptObject handle, ScriptObject options) {
    Player* player = callingPlayer(vm);
    BulletManager* bullets = managerOf(player);
    BulletMotion* motion = bullets ? motionArg(*bullets, handle, u"bulletAdd") : nullptr;
    if (!motion) return false;
    const NativeOptions o(u"bulletAdd", options);
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    const FixedVec3 position = fixedOf(o.getVec3(u"pos", zero));
    // The bullet is turned only when both rotAxis and rotAngle are given; unlike a bind, any
    // angle, however small, is applied.
    LQuat rotation = kIdentityRotation;
    if (o.has(u"rotAxis") && o.has(u"rotAngle")) {
        const Vec3 axis = o.getVec3(u"rotAxis", zero);
        rotation = degreesRotation({axis.x, axis.y, axis.z}, o.getFloat(u"rotAngle", 0.0f));
    }
    // Only slots 0 and 1 name a target; any other value, the default kNoSlot included, fires
    // without one.
    const int32_t targetSlot = o.getInt(u"target", kNoSlot);
    Player* target =
        targetSlot == 0 || targetSlot == 1 ? player->engine()->player(targetSlot) : nullptr;
    const FixedVec3 targetOffset = fixedOf(o.getVec3(u"targetOffset", zero));
    // This native chooses only kPlaceFollowing or kPlaceRelative, never kPlaceWorld.
    const int32_t mode = o.getBool(u"playerTrack", false) ? kPlaceFollowing : kPlaceRelative;
    const float bias = o.getFloat(u"lockonBias", 1.0f);
    // False when the type has no free instance; nothing is queued then.
    return bullets->queueBullet(rotation, *motion, mode, position, target, targetOffset, bias);
}

}  // namespace

// A table is always returned: with no engine, no bullet manager or a bad slot, count is 0 and data
// an empty array. Each entry takes 4 items in the order position, forward, speed, distance, so 3
// entries make 12.
ScriptObject bulletGetReport(HSQUIRRELVM vm, int32_t slot) {
    ScriptObject table = ScriptObject::newTable(vm);
    Engine* engine = callingKelEngine(vm);
    const BulletReport* report =
        engine && engine->bulletManager() && checkIndex(slot, kPlayerSlots, u"bulletGetReport")
            ? &engine->bulletManager()->buildReport(slot)
            : nullptr;
    const int32_t count = report ? report->count : 0;
    ScriptObject data = ScriptObject::newArray(vm, 4 * count);
    for (int32_t k = 0; k < count; ++k) {
        const ReportEntry& e = report->entries[static_cast<size_t>(k)];
        data.setObjectAt(4 * k, makeVec3(vm, e.position.x, e.position.y, e.position.z));
        data.setObjectAt(4 * k + 1, makeVec3(vm, e.forward.x, e.forward.y, e.forward.z));
        data.setFloatAt(4 * k + 2, e.speed);
        // The plain distance is passed, not the squared one.
        data.setFloatAt(4 * k + 3, e.distance);
    }
    table.setInt(u"count", count);
    table.setObject(u"data", data);
    return table;
}

void registerAttackNatives(const ScriptObject& table) {
    table.addFunction(u"playerDefineAttack", &playerDefineAttack)
        .addFunction(u"playerGetAttackDefine", &playerGetAttackDefine)
        .addFunction(u"playerSetAttackDefine", &playerSetAttackDefine)
        .addFunction(u"playerClearAttackDefine", &playerClearAttackDefine);
}

void registerBulletNatives(const ScriptObject& table) {
    table.addFunction(u"bulletDefineType", &bulletDefineType)
        .addFunction(u"bulletDefineMotion", &bulletDefineMotion)
        .addFunction(u"bulletCanAdd", &bulletCanAdd)
        .addFunction(u"bulletAdd", &bulletAdd);
}

}  // namespace kel
