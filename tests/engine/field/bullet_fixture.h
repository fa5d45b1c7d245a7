#pragma once
// Bullets on the room map of the "objects" field directory: the shot model "sys/shot" (an
// attack sphere of radius 0.5 at its origin; "normal", "fadeout" and "hit" of 3 frames), the
// model "sys/bare" with only "normal", and the receiver model "props/target" (a receiver-0
// sphere of radius 0.5 at the object's origin). A frame is the world's part of the engine
// update: objects, bullets, hits.
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/field/bullet_manager.h"
#include "tests/engine/field/object_fixture.h"

namespace tessera::test {

class BulletTest : public ObjectTest {
protected:
    void SetUp() override;

    vor::BulletManager& bullets() { return *engine_->world()->bullets; }
    // A type of the model in "sys/" with count bullets.
    vor::BulletType& defineType(const char16_t* model, int32_t count);
    // A motion of the type compiled from rows, each a list of key and value strings
    // ({u"frame", u"0", u"move", u"0.5"}: keys "frame", "move", "lockon", "rot", "drot",
    // "genTimeout", "genColl", "genRand", and "bind" with a motion id: a bind of that motion).
    vor::BulletMotion& defineMotion(vor::BulletType& type, uint32_t flag, int32_t timeout,
                                    std::initializer_list<std::vector<std::u16string>> rows = {});
    // A request in the world at the position, flying along +z.
    vor::BulletAddRequest request(vor::BulletMotion& motion, const LVec& position,
                                  vor::Object* owner = nullptr, uint32_t mask = 0);
    // An object with the receiver model current and receiver 0 on with the mask.
    vor::Object* target(const LVec& position, uint32_t mask, uint32_t receiverFlag = 0);
    void frame();
    // The notification tables receiver 0 of the object holds now: their markers.
    static std::vector<int32_t> markers(const vor::Object& object);

    std::vector<std::vector<std::u16string>> rowStrings_;
};

}  // namespace tessera::test
