/*
 * Runs an entity's script task with the engine's current entity set to the acting entity for the
 * span of each run, and keeps the entity's place in the engine's entity table in step with its
 * life. The constructor registers; release unregisters and nulls engine_, which turns every later
 * call, including the destructor's release, into nothing.
 */
#include "engine/field/base.h"

#include "engine/field/field_engine.h"
#include "engine/script/script_vm.h"
#include "engine/script/value_buffer.h"

namespace vor {

namespace {

// Sets the current entity for the span of one script run and restores the previous one, so
// that nested runs (a script starting another entity's script) leave it right.
class CurrentEntityScope {
public:
    // The previous current entity is saved before being replaced, so a nested run restores its
    // caller's entity, not null.
    CurrentEntityScope(Engine& engine, Base* entity)
        : engine_(engine), saved_(engine.currentEntity()) {
        engine_.setCurrentEntity(entity);
    }
    ~CurrentEntityScope() { engine_.setCurrentEntity(saved_); }
    CurrentEntityScope(const CurrentEntityScope&) = delete;
    CurrentEntityScope& operator=(const CurrentEntityScope&) = delete;

private:
    Engine& engine_;
    Base* saved_;
};

}  // namespace

Base::Base(Engine& engine, BaseKind kind, const char16_t* directory)
    : engine_(&engine), kind_(kind), directory_(directory) {
    id_ = engine.entities().insert(this);
}

Base::~Base() { release(); }

void Base::startScript(const char16_t* name, const ScriptObject& context) {
    if (!engine_) return;
    // The old share is cleared and the old task destroyed before the new task is made, so nothing
    // from the previous script survives into the new one.
    share_.reset();
    task_.reset();
    CurrentEntityScope scope(*engine_, actingEntity());
    task_ = std::make_unique<ScriptTask>(*engine_->vm(), context);
    task_->runFile(directory_, name, engine_, this);
}

void Base::update() {
    if (!engine_ || !task_) return;
    CurrentEntityScope scope(*engine_, actingEntity());
    task_->update();
}

void Base::release() {
    if (!engine_) return;
    share_.reset();
    args_.reset();
    task_.reset();
    engine_->entities().remove(id_);
    id_ = 0;
    directory_ = nullptr;
    engine_ = nullptr;
}

void Base::setArgsFromBuffer(ScriptValueBuffer* buffer) {
    if (!engine_ || !buffer) return;
    // A null buffer is ignored and not freed; otherwise it is freed once its value is rebuilt.
    args_ = ScriptValueBuffer::load(buffer, *engine_->vm());
    ScriptValueBuffer::free(buffer);
}

// Needs a bound engine; each caller has checked engine_ first.
Base* Base::actingEntity() { return kind_ == BaseKind::Main2 ? &engine_->systemEntity() : this; }

}  // namespace vor
