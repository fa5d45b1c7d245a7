#pragma once
// A script entity of the field engine: the system entity, the "main2" entity, the camera, the
// map and each object. An entity owns one script task, knows the directory of its scripts and
// files, and carries two values other scripts read: the args it was started with and the share
// value it publishes. Scripts designate entities by ids of the engine's entity table.
#include <cstdint>
#include <memory>

#include "engine/script/script_object.h"

class ScriptTask;
class ScriptValueBuffer;

namespace vor {

class Engine;

enum class BaseKind : int32_t { System = 1, Main2 = 2, Camera = 3, Map = 4, Object = 5 };

class Base {
public:
    // Registers the entity in the engine's entity table; no task yet.
    Base(Engine& engine, BaseKind kind, const char16_t* directory);
    ~Base();
    Base(const Base&) = delete;
    Base& operator=(const Base&) = delete;

    // Clears the share value, replaces the task by a new one on the context table, and runs
    // the compiled script "<directory><name>" and its "init" with this entity as the current
    // one (the main2 entity acting as the system entity); the current entity is restored after.
    void startScript(const char16_t* name, const ScriptObject& context);
    // Starts "work" on the first call and resumes it on later calls, as the current entity.
    void update();
    // Drops both values and the task, and leaves the entity table; the entity is inert after.
    void release();

    // The value given at creation, copied into the engine's VM.
    void setArgs(const ScriptObject& value) { args_ = value; }
    // The serialised value rebuilt in the engine's VM; the buffer is freed.
    void setArgsFromBuffer(ScriptValueBuffer* buffer);
    void setShare(const ScriptObject& value) { share_ = value; }
    const ScriptObject& args() const { return args_; }
    const ScriptObject& share() const { return share_; }

    Engine* engine() const { return engine_; }
    BaseKind kind() const { return kind_; }
    const char16_t* directory() const { return directory_; }
    ScriptTask* task() const { return task_.get(); }
    // The entity's id for scripts; 0 once released.
    uint32_t id() const { return id_; }

private:
    // The entity that counts as current while this one's script runs.
    Base* actingEntity();

    Engine* engine_;
    BaseKind kind_;
    const char16_t* directory_;
    std::unique_ptr<ScriptTask> task_;
    ScriptObject args_;
    ScriptObject share_;
    uint32_t id_ = 0;
};

}  // namespace vor
