#pragma once
// What a script hands the action engine when it switches to it: directories, the two player
// slots with their controllers and draw targets, replay names and frame captures.
#include <cstdint>

class ScriptObject;

namespace kel {

inline constexpr int32_t kPlayerSlots = 2;
// The slot value that means no player (quiescence owner, draw-target index).
inline constexpr int32_t kNoSlot = 2;

struct ControllerSetup {
    bool device = false;              // the System's input device of the same slot
    const char16_t* brain = nullptr;  // an AI brain's script directory
    int32_t brainLevel = 0;
};

// Strings point into the VM that filled the record until kel::Engine::prepare interns them in
// the engine's own VM; null means unset.
struct EngineSetup {
    const char16_t* system = nullptr;
    const char16_t* se = nullptr;
    const char16_t* stage = nullptr;
    const char16_t* players[kPlayerSlots] = {};
    ControllerSetup controllers[kPlayerSlots] = {};
    bool drawTargets[kPlayerSlots] = {};
    const char16_t* inputHistorySave = nullptr;
    const char16_t* inputHistoryReplay = nullptr;
    const char16_t* drawSave = nullptr;
    int32_t drawSaveSpan = 0;
};

// The record of a setup table ("system", "se", "stage", "players", "controllers",
// "drawTargets", "inputHistorySave", "inputHistoryReplay", "drawSave", "drawSaveSpan"). Of the
// three arrays at most the first two entries are read: the record holds two slots.
EngineSetup readEngineSetup(const ScriptObject& table);

}  // namespace kel
