#pragma once
// The field engine: a scripted 3D field run through five script entities. The system entity's
// script "main" steers the engine every frame; "main2" and the camera script run after the
// world while tasks are enabled. The world (map, objects, bullets) is built and replaced as a
// whole by the native systemResetMap.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/engine.h"
#include "engine/field/base.h"
#include "engine/field/collision/object_index.h"
#include "engine/field/resources/decal_handles.h"
#include "engine/field/resources/key_table.h"
#include "engine/field/resources/model_cache.h"
#include "engine/field/resources/post_effect_ids.h"
#include "engine/field/world.h"
#include "engine/script/handle_table.h"
#include "engine/script/script_object.h"
#include "engine/script_engines/runtime_resource_host.h"
#include "engine/script_engines/shared_native_host.h"
#include "engine/system/controller.h"
#include "engine/system/system.h"
#include "sound/LSeManager.h"

class ScriptValueBuffer;
struct L3D_EFFECT_DATA;

namespace vor {

class Camera;

// The sound types that the engine's, the map's and the objects' sound-effect groups load with.
inline constexpr uint32_t kSeGroupType = 1;
inline constexpr uint32_t kVoiceGroupType = 2;

// The script context tables: every entity kind runs its script on one of them, and all of them
// delegate to the system table.
enum class Context : uint32_t { System, Global, Camera, Map, Object, Count };

class Engine : public ::Engine, public SharedNativeHost, public RuntimeResourceHost {
public:
    using SeGroup = mirel::LSeManager::_GROUPINFO;
    static constexpr uint32_t kControllerSlots = kSystemControllers;

    Engine();
    // Releases the system entity and everything start and the world made, while the VM lives.
    ~Engine() override;

    // Binds the System (Engine::init), interns the keys and the directory in the engine's VM
    // and takes the serialised arguments (null for none).
    void prepare(System& system, const char16_t* directory, ScriptValueBuffer* arguments);
    // The system's renderer; null without a system.
    L3DRenderer* renderer() const { return system() ? system()->renderer().Get() : nullptr; }

    // Set-up before the first frame: the base start, the directories, the system entity with
    // the arguments, the five context tables, then startField.
    void start() override;
    // Begins from nothing: the sound groups "se" and "voice", four empty controllers, the
    // system entity's "main", the camera entity's "main" and the main2 entity's "main2".
    void startField();
    // Controllers and "main" every frame; the world, the camera and "main2" while tasks are
    // enabled; then the idle models are freed and the sprite renderers advance.
    void update() override;
    // Through the main camera, or in map mode the map pass through the map camera first.
    void draw() override;
    // The controllers' planes, the damage-notify count and the map's event flags, retry
    // counter, decal count and collision parts (state, position, triangles) after the base's
    // component.
    void addStateHash(StateHash& hash) const override;

    // Replaces the world by a new one for that map and layout.
    World& buildWorld(const char16_t* mapName, const char16_t* layoutName);
    void releaseWorld();
    // Every flying bullet removed without recording; nothing without a world.
    void clearRuntimeResources() override;
    // Tears down what startField and buildWorld made.
    void releaseAll();

    // Services of the natives.
    const KeyTable& keys() const { return *keys_; }
    const ScriptObject& context(Context which) const {
        return contexts_[static_cast<uint32_t>(which)];
    }
    HandleTable<Base>& entities() { return *entities_; }
    PostEffectIds& postEffectIds() { return *postEffectIds_; }
    Base* currentEntity() const { return current_; }
    void setCurrentEntity(Base* entity) { current_ = entity; }
    Base& systemEntity() { return *systemEntity_; }
    Base* main2Entity() const { return main2_.get(); }
    Camera* camera() const { return camera_.get(); }
    World* world() const { return world_.get(); }
    // The index of the world's objects and shots; each map load builds its tree, and a world
    // teardown destroys it.
    ObjectIndex& objectIndex() { return objectIndex_; }

    const char16_t* directory() const { return directory_; }
    const char16_t* baseDirectory() const { return baseDirectory_; }
    const char16_t* systemDirectory() const { return systemDirectory_; }
    const char16_t* soundDirectory() const { return soundDirectory_; }
    SeGroup* seGroup() const { return seGroup_; }
    SeGroup* voiceGroup() const { return voiceGroup_; }
    // The effect data of the base directory's "effect/effdata", or null without effects.
    L3D_EFFECT_DATA* effectData() const { return effectData_; }

    Controller* controller(uint32_t slot) const override { return controllers_[slot].get(); }
    // Music files are found in the system directory.
    const char16_t* musicDirectory() const override { return systemDirectory_; }
    // Replaces the controller of the slot (0 to 3).
    void setController(uint32_t slot, std::unique_ptr<Controller> controller);
    // The slot's controller becomes a ControllerInput over the System's input slot.
    void setControllerDevice(uint32_t slot, uint32_t inputSlot);

    // Shared models: acquired by name (loaded on first use), released to the idle list, and
    // freed by the purge at the end of every update unless acquired again before.
    ModelEntry& acquireModel(const char16_t* name, const L3D_SEGROUPLIST& groups);
    void releaseModel(ModelEntry& entry) { models_.release(entry); }
    void purgeModels() { models_.purge(); }
    const ModelCache& models() const { return models_; }

    // A decal of the texture of that name in the system directory; a texture that cannot be
    // loaded stops the game. Returns the handle's id.
    uint32_t createDecalHandle(const char16_t* name, float alpha);
    DecalHandles& decals() { return *decals_; }

    // The notifications of the latest hit pass: an array, or null when there were none.
    const ScriptObject& damageNotifies() const { return damageNotifies_; }
    void appendDamageNotify(const ScriptObject& value);
    // Plays the sound of the engine's voice group (group 1) or sound-effect group (any other
    // group); nothing for a negative number or a missing group.
    void playSe(int32_t group, int32_t number);
    // Plays the sound of that group; nothing for a negative number or a null group.
    void playSe(SeGroup* group, int32_t number);

private:
    struct BufferFree {
        void operator()(ScriptValueBuffer* buffer) const;
    };

    const char16_t* joinDirectory(const char16_t* directory, const char16_t* name);
    // The map's part of the draw with the objects that carry collision parts, before what is
    // drawn through the main camera.
    void drawMapFirst(L3DRenderer& renderer, World& world);
    void createContexts();
    // The effect definitions and data of the base directory's "effect/" folder.
    void loadEffects();
    // The sound groups the effect data plays from: the engine's, then the map's.
    void setEffectSeGroups(bool withWorld);
    void unloadGroup(SeGroup*& group);

    // The entity table outlives every entity, which leaves it on release.
    std::unique_ptr<HandleTable<Base>> entities_;
    std::unique_ptr<PostEffectIds> postEffectIds_;
    std::unique_ptr<DecalHandles> decals_;
    std::unique_ptr<Base> systemEntity_;
    const char16_t* directory_ = nullptr;
    std::unique_ptr<ScriptValueBuffer, BufferFree> arguments_;
    const char16_t* baseDirectory_ = nullptr;
    const char16_t* systemDirectory_ = nullptr;
    const char16_t* soundDirectory_ = nullptr;
    std::unique_ptr<KeyTable> keys_;
    L3D_EFFECT_DATA* effectData_ = nullptr;
    std::unique_ptr<Base> main2_;
    std::array<std::unique_ptr<Controller>, kControllerSlots> controllers_;
    std::unique_ptr<Camera> camera_;
    std::unique_ptr<World> world_;
    SeGroup* seGroup_ = nullptr;
    SeGroup* voiceGroup_ = nullptr;
    ScriptObject damageNotifies_;
    Base* current_ = nullptr;
    ModelCache models_;
    ObjectIndex objectIndex_;
    std::array<ScriptObject, static_cast<uint32_t>(Context::Count)> contexts_;
};

// The calling task's field engine, or null.
Engine* callingFieldEngine(HSQUIRRELVM vm);

}  // namespace vor
