#pragma once
// The objects of a world: created on behalf of the creating native, kept in an active, a
// pending and a free list, updated once a frame in active-list order and destroyed only at the
// end of the list update, because scripts may still hold counted references to retired ones.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "engine/field/object.h"

class L3DRenderer;
class StateHash;

namespace vor {

class BulletManager;
class Engine;
class Map;

class ObjectManager {
public:
    using ObjectList = std::list<std::unique_ptr<Object>>;

    // Objects of the directory ("object/" under the engine's directory) on the map.
    ObjectManager(Engine& engine, Map& map, const char16_t* directory);
    ~ObjectManager();
    ObjectManager(const ObjectManager&) = delete;
    ObjectManager& operator=(const ObjectManager&) = delete;

    // A new object at the end of the active list, created and started; returned with one
    // reference when the options ask for its id, else null.
    Object* create(const char16_t* group, const char16_t* name, const ObjectOptions& options,
                   const ScriptObject& args);
    // Every active object in list order, then the free list destroyed.
    void update();
    // The hit pass over the active objects' receivers, after the bullet update (hit_pass.cpp).
    void resolveHits(BulletManager& bullets);
    // Destroys every object: free, pending, then active.
    void clear();

    // Drawing: the objects with collision parts at the front of the active list, then the
    // rest from where the first pass stopped.
    void drawFirst(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                   const float colour2[4]);
    void drawRest(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                  const float colour2[4]);

    // Every object of the three lists in list order: id, state, references, flags, position,
    // facing, track angle, move mode, land triangle, result flags, body cylinder, receivers.
    void addStateHash(StateHash& hash) const;

    // The object's move to the list of the state.
    void moveTo(Object& object, Object::State state);
    // To the front of the active list (an active object only).
    void moveToFront(Object& object);
    void joinShadows(Object& object);
    void leaveShadows(Object& object);

    const ObjectList& list(Object::State state) const { return lists_[state]; }
    const std::list<Object*>& shadows() const { return shadows_; }
    Engine& engine() const { return *engine_; }
    Map& map() const { return *map_; }
    const char16_t* directory() const { return directory_; }

private:
    Engine* engine_;
    Map* map_;
    const char16_t* directory_;
    std::array<ObjectList, 3> lists_;
    std::list<Object*> shadows_;
    ObjectList::iterator drawCursor_;
    std::vector<IndexNode*> collected_;
};

}  // namespace vor
