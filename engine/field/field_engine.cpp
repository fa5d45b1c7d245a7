/*
 * Runs a field engine. prepare binds the system and takes the arguments, start builds the tables,
 * directories, context tables and effects, and startField runs the "main" and "main2" scripts and
 * makes the camera. Each frame, update refreshes the controllers before running the scripts and
 * the world, then frees idle models. draw renders the map first, then objects, bullets, effects
 * and water. buildWorld and releaseWorld replace the map, objects and bullets as one world.
 * addStateHash writes a fixed order of controller, map, collision and world values.
 */
#include "engine/field/field_engine.h"

#include "effects/L3DEffectManager.h"
#include "engine/field/camera.h"
#include "engine/field/natives/natives.h"
#include "engine/field/object_manager.h"
#include "engine/screen_post_effect.h"
#include "engine/script/script_vm.h"
#include "engine/script/value_buffer.h"
#include "engine/script_engines/scripted_engine.h"
#include "engine/system/controller_input.h"
#include "framework/core/report.h"
#include "framework/file/path.h"
#include "model3d/object/Da3dObject.h"
#include "model3d/object/pack_names.h"
#include "render3d/L3DRenderer.h"

namespace vor {

// The argument buffer is freed through ScriptValueBuffer::free rather than deleted.
void Engine::BufferFree::operator()(ScriptValueBuffer* buffer) const {
    ScriptValueBuffer::free(buffer);
}

Engine::Engine() : ::Engine(EngineKind::Field) {}

// The system entity is released first, then the world and every resource, and finally the script
// objects, so each goes while the VM still exists.
Engine::~Engine() {
    if (systemEntity_) systemEntity_->release();
    releaseAll();
    systemEntity_.reset();
    keys_.reset();
    arguments_.reset();
    for (ScriptObject& table : contexts_) table.release();
    damageNotifies_.release();
}

// Must run before start, because keys_ and directory_ need the VM that init binds. A null
// directory is interned as an empty string, and the engine takes ownership of the arguments.
void Engine::prepare(System& system, const char16_t* directory, ScriptValueBuffer* arguments) {
    init(&system);
    keys_ = std::make_unique<KeyTable>(*vm());
    directory_ = vm()->internPath(directory ? directory : u"");
    arguments_.reset(arguments);
}

// The joined path lives in a stack buffer, so it is interned to give a pointer that outlives this
// call.
const char16_t* Engine::joinDirectory(const char16_t* directory, const char16_t* name) {
    char16_t path[kPelPathDirectorySize];
    pelPathJoin(kPelPathDirectorySize, path, directory, name, nullptr);
    return vm()->internPath(path);
}

void Engine::start() {
    ::Engine::start();
    // The entity table must exist before the system entity is made.
    entities_ = std::make_unique<HandleTable<Base>>();
    postEffectIds_ = std::make_unique<PostEffectIds>();
    decals_ = std::make_unique<DecalHandles>();
    baseDirectory_ = vm()->internPath(directory_);
    soundDirectory_ = joinDirectory(baseDirectory_, u"se/");
    systemDirectory_ = joinDirectory(baseDirectory_, u"sys/");
    systemEntity_ = std::make_unique<Base>(*this, BaseKind::System, systemDirectory_);
    // Ownership of the argument buffer passes to the system entity.
    if (arguments_) systemEntity_->setArgsFromBuffer(arguments_.release());
    // The context tables are created before startField, whose scripts run on them.
    createContexts();
    loadEffects();
    startField();
}

void Engine::loadEffects() {
    L3DRenderer* renderer = system()->renderer().Get();
    // Without a renderer or an effect manager, effectData_ stays null.
    if (!renderer || !renderer->effectManager) return;
    L3DEffectManager& effects = *renderer->effectManager;
    char16_t path[kPelPathDirectorySize];
    pelPathJoin(kPelPathDirectorySize, path, baseDirectory_, u"effect/effdef", nullptr);
    effects.SetProp(defaultPack(), packName(path).c_str());
    pelPathJoin(kPelPathDirectorySize, path, baseDirectory_, u"effect/effdata", nullptr);
    // Effect data already loaded for the renderer's systemNnid is reused; otherwise it is loaded
    // from "effect/effdata".
    effectData_ = effects.FindData(renderer->systemNnid);
    if (!effectData_)
        effectData_ = effects.LoadData(renderer->systemNnid, defaultPack(), packName(path).c_str());
}

void Engine::setEffectSeGroups(bool withWorld) {
    L3DRenderer* renderer = system() ? system()->renderer().Get() : nullptr;
    // With withWorld false the list stays empty, which clears the groups.
    if (!effectData_ || !renderer || !renderer->effectManager) return;
    L3D_SEGROUPLIST list;
    if (withWorld) {
        const Map* map = world_ ? world_->map.get() : nullptr;
        list.count = 4;
        list.groups.Allocate(list.count);
        list.groups[0] = seGroup_;
        list.groups[1] = voiceGroup_;
        // Without a world or map the map's two groups are null.
        list.groups[2] = map ? map->seGroup() : nullptr;
        list.groups[3] = map ? map->voiceGroup() : nullptr;
    }
    renderer->effectManager->SetSeGroupList(effectData_, list);
}

void Engine::createContexts() {
    // The system table is made first because every other table delegates to it; it delegates to
    // nothing itself.
    ScriptObject& system = contexts_[static_cast<uint32_t>(Context::System)];
    system = ScriptObject::newTableWithDelegate(*vm(), nullptr);
    registerSystemNatives(system);
    const auto make = [&](Context which, void (*registerNatives)(const ScriptObject&)) {
        ScriptObject& table = contexts_[static_cast<uint32_t>(which)];
        table = ScriptObject::newTableWithDelegate(*vm(), &system);
        if (registerNatives) registerNatives(table);
    };
    make(Context::Global, &registerGlobalNatives);
    make(Context::Camera, &registerCameraNatives);
    make(Context::Map, &registerMapNatives);
    make(Context::Object, &registerObjectNatives);
}

void Engine::startField() {
    // Everything is torn down first so that startField can restart from nothing.
    releaseAll();
    setupSubresources();
    seGroup_ = Da3dObject::loadProperties(*system(), u"se", soundDirectory_, kSeGroupType,
                                          systemDirectory_);
    voiceGroup_ = Da3dObject::loadProperties(*system(), u"voice", soundDirectory_, kVoiceGroupType,
                                             systemDirectory_);
    for (std::unique_ptr<Controller>& controller : controllers_)
        controller = std::make_unique<ControllerNone>(CONTROLLER_RECORD_NONE);
    // "main" runs before the camera and main2 entities exist.
    systemEntity_->startScript(u"main", context(Context::Global));
    camera_ = std::make_unique<Camera>(*this, joinDirectory(baseDirectory_, u"camera/"));
    camera_->init();
    main2_ = std::make_unique<Base>(*this, BaseKind::Main2, systemDirectory_);
    main2_->startScript(u"main2", context(Context::Global));
}

void Engine::update() {
    // Controllers are refreshed before any script runs, so the scripts see this frame's input.
    for (const std::unique_ptr<Controller>& controller : controllers_)
        if (controller) controller->refresh();
    if (systemEntity_) systemEntity_->update();
    if (taskEnable()) {
        if (world_) {
            world_->map->update();
            world_->objects->update();
            world_->bullets->update();
            // The notify array is cleared just before the hit pass, so only what is added from
            // here on remains.
            damageNotifies_.reset();
            world_->objects->resolveHits(*world_->bullets);
        }
        if (camera_) camera_->update();
        if (main2_) main2_->update();
    }
    // Models released this frame and not acquired again are freed here.
    purgeModels();
    ::Engine::update();
}

void Engine::draw() {
    L3DRenderer* renderer = system() ? system()->renderer().Get() : nullptr;
    if (!renderer || !camera_) return;
    World* world = world_ && world_->objects ? world_.get() : nullptr;
    if (camera_->mapMode) {
        const uint32_t remembered = frameFlags();
        // During the map pass only the ReadsFrameBuffer bit is kept. Afterwards the earlier flags
        // return together with any flags the pass set, minus that bit. For example, remembered =
        // ReadsFrameBuffer|X gives only ReadsFrameBuffer during the pass and X plus the new flags
        // after it.
        setFrameFlags(remembered & FrameFlagReadsFrameBuffer);
        renderer->SetViewProjection(camera_->mapView, camera_->mapProjection);
        if (world) {
            drawMapFirst(*renderer, *world);
            world->map->drawWater();
        }
        renderer->DrawZsd();
        setFrameFlags((frameFlags() | remembered) & ~FrameFlagReadsFrameBuffer);
        // The main camera is restored for the rest of the draw.
        renderer->SetViewProjection(camera_->view, camera_->projection);
    } else {
        renderer->SetViewProjection(camera_->view, camera_->projection);
        if (world) drawMapFirst(*renderer, *world);
    }
    if (world) {
        const Map& map = *world->map;
        world->objects->drawRest(*renderer, map.lightPosition, map.lightColor, map.ambient);
        world->bullets->draw(*renderer, map.lightPosition, map.lightColor, map.ambient);
    }
    if (renderer->effectManager)
        renderer->effectManager->Draw(frameFlags() != 0 ? L3DEffectManager::DrawSorted : 0);
    // Water is drawn after the effects outside map mode; in map mode the map pass has already
    // drawn it.
    if (world && !camera_->mapMode) world->map->drawWater();
    renderer->DrawZsd();
}

void Engine::drawMapFirst(L3DRenderer& renderer, World& world) {
    Map& map = *world.map;
    // The back is cleared, then layers and first objects are drawn, and decals go over them.
    map.clearBack();
    map.drawLayers();
    world.objects->drawFirst(renderer, map.lightPosition, map.lightColor, map.ambient);
    map.drawDecals(*world.objects);
}

void Engine::addStateHash(StateHash& hash) const {
    ::Engine::addStateHash(hash);
    hash.begin("field");
    for (const std::unique_ptr<Controller>& controller : controllers_) {
        // A presence flag comes before each slot's three planes, so an empty slot and a filled one
        // hash differently.
        hash.addBool(controller != nullptr);
        if (!controller) continue;
        for (uint32_t b = 0; b < kControllerButtons; ++b) {
            hash.addU32(controller->pressed[b]);
            hash.addU32(controller->held[b]);
            hash.addU32(controller->third[b]);
        }
    }
    // A null notify array counts as 0.
    hash.addI32(damageNotifies_.isNull() ? 0 : damageNotifies_.size());
    hash.addBool(world_ != nullptr);
    if (!world_) return;
    const Map& map = *world_->map;
    for (const MapEvent& event : map.collision.events) hash.addU32(event.flags);
    hash.addU32(map.retryCounter);
    hash.addU32(map.decalCount());
    // The collision parts: where each is and where its triangles are.
    hash.addU32(static_cast<uint32_t>(map.collision.parts.size()));
    const auto addFixed = [&hash](const FixedVec3& p) {
        hash.addI32(p.x);
        hash.addI32(p.y);
        hash.addI32(p.z);
    };
    for (const CollPart& part : map.collision.parts) {
        hash.addU32(part.state);
        addFixed(part.position);
        for (const auto& list : part.lists) {
            // Each part's triangle lists are null-terminated arrays of pointers.
            for (const CollTriangle* const* t = list; *t; ++t) {
                addFixed((*t)->a);
                addFixed((*t)->b);
                addFixed((*t)->c);
            }
        }
    }
    world_->objects->addStateHash(hash);
    world_->bullets->addStateHash(hash);
}

World& Engine::buildWorld(const char16_t* mapName, const char16_t* layoutName) {
    releaseWorld();
    const char16_t* maps = joinDirectory(baseDirectory_, u"map/");
    // The three managers start null and are filled inside the try. Null names become empty
    // strings.
    world_ = std::make_unique<World>(World{
        joinDirectory(maps, mapName ? mapName : u""), joinDirectory(baseDirectory_, u"object/"),
        vm()->internName(layoutName ? layoutName : u""), nullptr, nullptr, nullptr});
    // The bullets and the objects exist before the map is set up, so that the map script's
    // "init" finds a whole world. A fatal report on the way leaves no half-built world behind.
    try {
        world_->bullets = std::make_unique<BulletManager>(*this);
        world_->map = std::make_unique<Map>(*this, world_->mapDirectory, world_->layoutName);
        world_->objects =
            std::make_unique<ObjectManager>(*this, *world_->map, world_->objectDirectory);
        // The map's set-up runs only once the bullets and objects exist.
        world_->map->setup();
    } catch (...) {
        releaseWorld();
        throw;
    }
    setEffectSeGroups(true);
    return *world_;
}

// Bullets and dynamic attacks hold references to objects, and objects return their dynamic
// attacks to the bullet manager: every bullet goes first, then the objects, then the manager.
// A world whose building stopped on a fatal report lacks its later parts.
void Engine::releaseWorld() {
    if (world_) {
        // Bullets are removed before the objects are cleared, and the bullet manager goes after
        // both. Each step is skipped when a failed build never made its part.
        if (world_->bullets) world_->bullets->removeAll(false);
        if (world_->objects) world_->objects->clear();
        world_->bullets.reset();
    }
    world_.reset();
    damageNotifies_.reset();
    // Queued post effects and the water effect are dropped only when the post effect is a
    // ScreenPostEffect.
    if (auto* screen = dynamic_cast<ScreenPostEffect*>(postEffect())) {
        screen->effect().clearQueue();
        screen->effect().dropWaterEffect();
    }
    if (postEffectIds_) postEffectIds_->clear();
    L3DRenderer* renderer = system() ? system()->renderer().Get() : nullptr;
    if (renderer && renderer->effectManager) {
        renderer->effectManager->StopAll();
        // Running effects are stopped and the effect sound groups emptied, since the map's groups
        // go with the world.
        setEffectSeGroups(false);
    }
    // The object index tree is destroyed along with the world.
    objectIndex_.destroyObjectIndex();
}

void Engine::clearRuntimeResources() {
    if (world_) world_->bullets->removeAll(false);
}

void Engine::releaseAll() {
    // The world goes first; the sound groups are unloaded before the models are purged and the
    // decals cleared.
    releaseWorld();
    camera_.reset();
    for (std::unique_ptr<Controller>& controller : controllers_) controller.reset();
    main2_.reset();
    releaseSubresources();
    unloadGroup(voiceGroup_);
    unloadGroup(seGroup_);
    purgeModels();
    if (decals_) decals_->clear();
}

ModelEntry& Engine::acquireModel(const char16_t* name, const L3D_SEGROUPLIST& groups) {
    return models_.acquire(*vm(), *system(), name, groups);
}

uint32_t Engine::createDecalHandle(const char16_t* name, float alpha) {
    mirel::rcptr<L3DTexture> texture;
    Da3dObject::loadTexture(systemDirectory_, name, texture, *system(), 0);
    // When the texture cannot be loaded, an error is reported and 0 is returned instead of a
    // handle id.
    if (!texture) {
        pelReport(PEL_REPORT_ERROR, u"Error: [%s] テクスチャ\"%ls\"を読み込めませんでした",
                  "vor::Engine::createDecalHandle", name);
        return 0;
    }
    return decals_->add(std::move(texture), alpha);
}

void Engine::unloadGroup(SeGroup*& group) {
    if (!group) return;
    L3DRenderer* renderer = system() ? system()->renderer().Get() : nullptr;
    // The pointer is nulled even without a renderer, so a second unload does nothing.
    if (renderer && renderer->seManager) renderer->seManager->UnloadGroup(group);
    group = nullptr;
}

void Engine::setController(uint32_t slot, std::unique_ptr<Controller> controller) {
    // A slot out of range is ignored.
    if (slot < kControllerSlots) controllers_[slot] = std::move(controller);
}

void Engine::setControllerDevice(uint32_t slot, uint32_t inputSlot) {
    // The input slot is checked here; setController checks the target slot.
    if (inputSlot >= kSystemControllers) return;
    setController(slot, std::make_unique<ControllerInput>(CONTROLLER_RECORD_NONE,
                                                          system()->controllerSlot(inputSlot)));
}

void Engine::appendDamageNotify(const ScriptObject& value) {
    // The array is made on the first notification, so damageNotifies_ stays null while there are
    // none.
    if (damageNotifies_.isNull()) damageNotifies_ = ScriptObject::newArray(vm()->vm(), 0);
    damageNotifies_.append(value);
}

void Engine::playSe(int32_t group, int32_t number) {
    playSe(group == 1 ? voiceGroup_ : seGroup_, number);
}

void Engine::playSe(SeGroup* group, int32_t number) {
    L3DRenderer* renderer = system() ? system()->renderer().Get() : nullptr;
    // A negative number is rejected before it is cast to an unsigned index.
    if (number < 0 || !group || !renderer || !renderer->seManager) return;
    renderer->seManager->Play(group, static_cast<uint32_t>(number), nullptr, nullptr);
}

// Null when the calling task's engine is not a field engine.
Engine* callingFieldEngine(HSQUIRRELVM vm) { return dynamic_cast<Engine*>(callingEngine(vm)); }

}  // namespace vor
