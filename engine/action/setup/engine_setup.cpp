/*
 * Turns a script's setup table into an EngineSetup record. Top-level strings and ints are copied
 * field by field, and each of the three array slots is read by index into the record's fixed
 * two-slot arrays, with every loop bounded by slotsOf.
 */
#include "engine/action/setup/engine_setup.h"

#include <algorithm>

#include "engine/script/script_object.h"

namespace kel {

namespace {

// The entries of an array slot that the record has room for.
int32_t slotsOf(const ScriptObject& array) {
    // A missing or non-array slot gives 0, so its loop is skipped; an array of 5 entries gives 2.
    return array.getType() == OT_ARRAY ? std::min(array.size(), kPlayerSlots) : 0;
}

}  // namespace

EngineSetup readEngineSetup(const ScriptObject& table) {
    EngineSetup setup;
    setup.system = table.getString(u"system");
    setup.se = table.getString(u"se");
    setup.stage = table.getString(u"stage");
    const ScriptObject players = table.getSlot(u"players");
    for (int32_t i = 0; i < slotsOf(players); ++i) setup.players[i] = players.getStringAt(i);
    const ScriptObject controllers = table.getSlot(u"controllers");
    // Each controller entry is a table read by key, and entries past the second are never read.
    for (int32_t i = 0; i < slotsOf(controllers); ++i) {
        const ScriptObject entry = controllers.getIndex(i);
        setup.controllers[i].device = entry.getBool(u"device");
        setup.controllers[i].brain = entry.getString(u"brain");
        setup.controllers[i].brainLevel = entry.getInt(u"brainLevel");
    }
    const ScriptObject drawTargets = table.getSlot(u"drawTargets");
    for (int32_t i = 0; i < slotsOf(drawTargets); ++i)
        setup.drawTargets[i] = drawTargets.getBoolAt(i);
    setup.inputHistorySave = table.getString(u"inputHistorySave");
    setup.inputHistoryReplay = table.getString(u"inputHistoryReplay");
    setup.drawSave = table.getString(u"drawSave");
    setup.drawSaveSpan = table.getInt(u"drawSaveSpan");
    return setup;
}

}  // namespace kel
