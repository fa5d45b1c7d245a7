#pragma once
// Switching to the field engine: globalPrepareNextVorEngine, which start-up adds to the switch
// natives of every engine (registerEngineModule).
class ScriptObject;
class ScriptValueBuffer;
class System;

namespace vor {

class Engine;

// A field engine prepared for the directory with the serialised arguments (null for none),
// recorded as the System's next engine.
Engine* prepareNextVorEngine(System& system, const char16_t* directory,
                             ScriptValueBuffer* arguments);

// globalPrepareNextVorEngine: a table with the string "dir" and an optional "args" value,
// serialised from the calling VM when not null.
void registerSwitchNatives(const ScriptObject& table);

// Adds the field engine's switch to every engine's switch natives; start-up calls it once.
void registerEngineModule();

}  // namespace vor
