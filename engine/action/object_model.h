#pragma once
// The models of an object (a player or a bullet): the geometries it loaded, each with an entry
// per animation and a default entry, and which geometry and animation are current. The current
// instance follows the object's moves and is what draws, hits and keys effects and sounds.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/action/shapes/color.h"
#include "foundation/rcptr.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/maths/LQuat.h"

class L3DAnimInstance;
class L3DRenderer;
class System;

namespace kel {

class Engine;
struct Geometry;

// Geometry flags: the model has collision groups of type 0 (the cylinder), 3 (body spheres),
// 4 (attack spheres).
inline constexpr uint32_t kGeometryHasCylinder = 0x1;
inline constexpr uint32_t kGeometryHasBody = 0x2;
inline constexpr uint32_t kGeometryHasAttack = 0x4;

struct AnimationEntry {
    Geometry* geometry = nullptr;
    uint32_t id = 0;                          // the id a player's scripts hold
    mirel::rcptr<L3DAnimInstance> animation;  // empty: no animation
    // The animation's last frame and the frame it loops at (min(last, loop + 1)); 0 without one.
    int32_t lastFrame() const;
    int32_t loopFrame() const;
};

struct Geometry {
    Da3dObject model;
    uint32_t id = 0;  // the id a player's scripts hold
    uint32_t flags = 0;
    // One entry per animation of the model except the editor's preview animation.
    std::vector<std::unique_ptr<AnimationEntry>> animations;
    // The animation "default", or an entry without animation.
    AnimationEntry defaultEntry;

    // The entry of that name (ASCII letters without case), else the default entry.
    AnimationEntry* findAnimation(const char16_t* name);
    bool hasAnimation(const AnimationEntry* entry) const { return entry != &defaultEntry; }
};

class ObjectModel {
public:
    ObjectModel() = default;
    ObjectModel(const ObjectModel&) = delete;
    ObjectModel& operator=(const ObjectModel&) = delete;
    ~ObjectModel() { clear(); }

    // The model "<directory><name>" with the engine's sound-effect groups of the directory,
    // added to the geometries; null when no model could be made.
    Geometry* load(Engine& engine, const char16_t* directory, const char16_t* name);
    // A geometry sharing the source's model, added to the geometries.
    Geometry* share(const Geometry& source);
    // Stops what is keyed to the current instance, makes the entry's geometry current and its
    // animation current from the start.
    void setAnimation(AnimationEntry* entry);
    // With a current geometry: stops what is keyed to its instance and puts the entry's
    // animation on that instance without a restart (current geometry and entry stay);
    // without one: setAnimation.
    void addAnimation(AnimationEntry* entry);
    // The effects and sounds keyed to the current instance stop.
    void stopKeyed() const;
    // The current instance moves from `previous` to `position` (world units) with the rotation
    // and advances one frame.
    void place(const LVec& previous, const LVec& position, const LQuat& rotation) const;
    // The current instance under the light (its direction normalised); nothing without one.
    void draw(L3DRenderer& renderer, const float lightDirection[3], const Color& light,
              const Color& ambient) const;
    // Plays effect `index` of the current model's common or own effect set, keyed to and
    // following the current instance; nothing without one.
    void playEffect(bool common, uint32_t index, int32_t life, const float position[3],
                    const float rotation[4], const float scale[3]) const;
    // Forgets the current geometry and frees every geometry.
    void clear();

    L3DObjectInstance* instance() const;
    Geometry* current = nullptr;
    AnimationEntry* currentAnimation = nullptr;
    std::vector<std::unique_ptr<Geometry>> geometries;

private:
    Geometry* adopt(std::unique_ptr<Geometry> geometry);
};

}  // namespace kel
