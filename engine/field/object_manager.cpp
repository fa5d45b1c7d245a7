/*
 * Keeps each object as a unique_ptr in one of three lists indexed by state, and each object holds
 * its own list iterator (listSlot), so moving it between lists or to the front is a constant-time
 * splice. update walks the active list and destroys the free list only after the walk. Drawing is
 * split into two passes that share drawCursor_: drawFirst stops at the first active object without
 * a collision part, and drawRest continues from there.
 */
#include "engine/field/object_manager.h"

namespace vor {

ObjectManager::ObjectManager(Engine& engine, Map& map, const char16_t* directory)
    : engine_(&engine), map_(&map), directory_(directory) {
    // The cursor starts at end, so drawRest called before any drawFirst draws nothing.
    drawCursor_ = lists_[Object::Active].end();
}

ObjectManager::~ObjectManager() { clear(); }

Object* ObjectManager::create(const char16_t* group, const char16_t* name,
                              const ObjectOptions& options, const ScriptObject& args) {
    ObjectList& active = lists_[Object::Active];
    active.push_back(std::make_unique<Object>(*this, group, name));
    Object& object = *active.back();
    // moveTo and moveToFront splice by this iterator, and a list iterator stays valid across
    // splices, so it keeps naming the object wherever it moves.
    object.listSlot = std::prev(active.end());
    object.create(options, args);
    // The list owns the object in either case; a null return does not mean it was not created.
    return (options.flags & ObjectOptions::kReturnId) ? &object : nullptr;
}

// The next object is read before one is updated, so an object may retire itself.
void ObjectManager::update() {
    ObjectList& active = lists_[Object::Active];
    // The cursor is reset before objects can be retired and freed here, so it never names a
    // destroyed object.
    drawCursor_ = active.end();
    for (auto it = active.begin(); it != active.end();) {
        Object& object = **it;
        ++it;
        object.update();
    }
    // Objects moved to the free list during the loop are destroyed only here, after the walk has
    // finished.
    lists_[Object::Free].clear();
}

void ObjectManager::clear() {
    for (Object::State state : {Object::Free, Object::Pending, Object::Active}) {
        // An object's destructor may release references to others; take each out first.
        while (!lists_[state].empty()) {
            std::unique_ptr<Object> object = std::move(lists_[state].front());
            lists_[state].pop_front();
            object.reset();
        }
    }
    // The active list is now empty, so end is the only valid cursor.
    drawCursor_ = lists_[Object::Active].end();
}

void ObjectManager::moveTo(Object& object, Object::State state) {
    // The source list is found through object.state, so state must still be the old one during the
    // splice; it is updated only afterwards.
    lists_[state].splice(lists_[state].end(), lists_[object.state], object.listSlot);
    object.state = state;
}

void ObjectManager::moveToFront(Object& object) {
    // Pending and free objects are ignored; placing an active object at the front puts it in
    // drawFirst's reach.
    if (object.state != Object::Active) return;
    ObjectList& active = lists_[Object::Active];
    active.splice(active.begin(), active, object.listSlot);
}

void ObjectManager::joinShadows(Object& object) {
    shadows_.push_back(&object);
    // The remembered slot lets leaveShadows erase without a search; it is valid only while the
    // object is in the list.
    object.shadowSlot = std::prev(shadows_.end());
}

void ObjectManager::leaveShadows(Object& object) { shadows_.erase(object.shadowSlot); }

void ObjectManager::drawFirst(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                              const float colour2[4]) {
    ObjectList& active = lists_[Object::Active];
    drawCursor_ = active.begin();
    // The pass ends at the first object without a collision part, and any later ones with a part
    // are drawn by drawRest.
    while (drawCursor_ != active.end() && (*drawCursor_)->collPart) {
        (*drawCursor_)->draw(renderer, light, colour1, colour2);
        ++drawCursor_;
    }
}

void ObjectManager::drawRest(L3DRenderer& renderer, const LVec& light, const float colour1[4],
                             const float colour2[4]) {
    ObjectList& active = lists_[Object::Active];
    for (; drawCursor_ != active.end(); ++drawCursor_)
        (*drawCursor_)->draw(renderer, light, colour1, colour2);
    drawCursor_ = active.end();
}

}  // namespace vor
