#pragma once
// The field engine as the native sweep and the native fuzz target call it: the room map of the
// "objects" field directory with one object on it, whose tasks' contexts the calls run under.
#include "engine/field/camera.h"
#include "engine/field/map.h"
#include "tests/engine/field/object_fixture.h"
#include "tests/engine/script/native_sweep.h"

namespace tessera::test {

class FieldNativeHost : public ObjectTest {
public:
    void SetUp() override {
        ObjectTest::SetUp();
        object_ = create(u"{flag = 3}");
    }
    void restart() {
        engine_.reset();
        engine_ = makeField(u"objects");
        engine_->start();
        engine_->buildWorld(u"room", u"room");
        object_ = create(u"{flag = 3}");
    }
    static ScriptTaskContext contextOf(vor::Base* entity) {
        return entity && entity->task() ? entity->task()->context() : ScriptTaskContext{};
    }
    std::vector<NativeContext> contexts() const {
        using vor::Context;
        vor::Engine& e = *engine_;
        const ScriptTaskContext system = contextOf(&e.systemEntity());
        vor::World* world = e.world();
        std::vector<NativeContext> all = coreContexts(*e.vm(), system);
        all.push_back({"system", e.context(Context::System), system});
        all.push_back({"global", e.context(Context::Global), system});
        all.push_back({"camera", e.context(Context::Camera), contextOf(e.camera())});
        all.push_back(
            {"map", e.context(Context::Map), contextOf(world ? world->map.get() : nullptr)});
        all.push_back({"object", e.context(Context::Object), contextOf(object_)});
        return all;
    }
    SweepEngine sweepEngine() {
        return {[this]() -> ScriptVM& { return *engine_->vm(); }, [this] { return contexts(); },
                [this] { frame(); }, [this] { restart(); }};
    }
    void frame() { runFrame(*engine_); }

    vor::Object* object_ = nullptr;
};

}  // namespace tessera::test
