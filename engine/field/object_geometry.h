#pragma once
// What a field object shows: geometries (a shared model with the object's own instance of it)
// and their animation records. Scripts hold geometries and records by ids of the object's own
// tables, so an id of another object or a freed one finds nothing.
#include <cstdint>
#include <list>
#include <memory>

#include "foundation/rcptr.h"
#include "model3d/L3DAnimInstance.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/maths/LQuat.h"
#include "render3d/maths/LVec.h"

namespace vor {

class Geometry;
struct ModelEntry;

struct GeometryAnim {
    Geometry* geometry = nullptr;
    mirel::rcptr<L3DAnimInstance> animation;  // empty for a default without "default"
    uint32_t id = 0;                          // in the object's record table

    // The animation's end frame; 0 for an empty handle.
    uint32_t lastFrame() const;
    // min(end frame, loop frame + 1); 0 for an empty handle.
    uint32_t loopFrame() const;
};

class Geometry {
public:
    static constexpr uint32_t kHasBody = 1u << 0;       // collision groups of type 0
    static constexpr uint32_t kHasReceiver0 = 1u << 1;  // type 3
    static constexpr uint32_t kHasReceiver1 = 1u << 2;  // type 6
    static constexpr uint32_t kHasAttack = 1u << 3;     // type 4
    static constexpr uint32_t kInUse = 1u << 4;

    // Its own instance of the entry's model and a record per animation (the editor's preview
    // animation left out); "default" (the last of that name) or an empty record is the default.
    explicit Geometry(ModelEntry& model);
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    // The first record whose animation is named so (exact bytes), else the default record.
    GeometryAnim* findAnimation(const char16_t* name);

    ModelEntry* model;
    uint32_t flags = 0;
    Da3dObject object;
    std::list<GeometryAnim> animations;
    GeometryAnim* defaultAnimation = nullptr;
    uint32_t id = 0;  // in the object's geometry table
};

// An extended-animation slot: a record played on its own geometry, placed relative to the
// object.
struct ExtendSlot {
    GeometryAnim* animation = nullptr;
    LVec offset{0, 0, 0};
    LQuat rotation{0, 0, 0, 1};
    LVec scale{1, 1, 1};
};

}  // namespace vor
