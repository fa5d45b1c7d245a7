// The global natives: the script parameters kept by the System, the screen size, the network
// session and the game version.
#include <algorithm>

#include "engine/config/config.h"
#include "engine/script/script_native.h"
#include "engine/script_engines/scripted_engine.h"
#include "engine/script_engines/shared_natives.h"
#include "engine/system/parameters.h"
#include "engine/system/system.h"
#include "net/net.h"

namespace {

// The System of the engine whose task runs on this VM. It is null when the VM belongs to no
// engine, so every native below falls back to a default instead of touching a System.
System* callingSystem(HSQUIRRELVM vm) {
    Engine* engine = callingEngine(vm);
    return engine ? engine->system() : nullptr;
}

// Every parameter read or write goes through here, so all of them do nothing, or return 0 or "",
// outside an engine.
SystemParameters* parameters(HSQUIRRELVM vm) {
    System* system = callingSystem(vm);
    return system ? &system->parameters() : nullptr;
}

// An index past a parameter array reads as 0 or "" and writes nothing, with a message.
template <typename Values>
bool inRange(const Values& values, int32_t index, const char16_t* kind) {
    // A negative index fails the first test, so the cast never turns it into a large size that
    // could pass. For example, index -1 with 4 ints is reported and refused, and so is index 4.
    if (index >= 0 && static_cast<size_t>(index) < values.size()) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls parameter index out of range(%d)", kind, index);
    return false;
}

// Null when there is no System or the index is out of range; callers then skip their read or
// write.
int32_t* intParameter(HSQUIRRELVM vm, int32_t index) {
    SystemParameters* values = parameters(vm);
    if (!values || !inRange(values->ints, index, u"integer")) return nullptr;
    return &values->ints[static_cast<size_t>(index)];
}

std::u16string* stringParameter(HSQUIRRELVM vm, int32_t index) {
    SystemParameters* values = parameters(vm);
    if (!values || !inRange(values->strings, index, u"string")) return nullptr;
    return &values->strings[static_cast<size_t>(index)];
}

// A count past the bound is refused with a message and changes nothing.
bool countAllowed(int32_t count, const char16_t* native) {
    // Only the upper bound is checked here. Negative counts pass and are clamped to 0 by the
    // callers.
    if (count <= kMaxScriptParameterCount) return true;
    scriptReportError(PEL_REPORT_MESSAGE, u"%ls: count out of range(%d)", native, count);
    return false;
}

// Without a System the count reads as 0.
int32_t globalGetIntegerParameterCount(HSQUIRRELVM vm) {
    SystemParameters* values = parameters(vm);
    return values ? static_cast<int32_t>(values->ints.size()) : 0;
}

void globalSetIntegerParameterCount(HSQUIRRELVM vm, int32_t count) {
    if (!countAllowed(count, u"globalSetIntegerParameterCount")) return;
    // std::max keeps a negative count from wrapping to a huge unsigned size: -1 would otherwise
    // become 4294967295, but here it empties the array.
    if (System* system = callingSystem(vm))
        system->resizeIntParams(static_cast<uint32_t>(std::max(count, 0)));
}

// A missing System or an out-of-range index reads as 0.
int32_t globalGetIntegerParameterValue(HSQUIRRELVM vm, int32_t index) {
    const int32_t* value = intParameter(vm, index);
    return value ? *value : 0;
}

void globalSetIntegerParameterValue(HSQUIRRELVM vm, int32_t index, int32_t value) {
    if (int32_t* slot = intParameter(vm, index)) *slot = value;
}

// ORs the bits in and leaves the others as they were: a slot holding 0x1 with bits 0x4 becomes
// 0x5.
void globalSetIntegerParameterFlag(HSQUIRRELVM vm, int32_t index, int32_t bits) {
    if (int32_t* slot = intParameter(vm, index)) *slot |= bits;
}

// Clears exactly the given bits: a slot holding 0x5 with bits 0x4 becomes 0x1.
void globalUnsetIntegerParameterFlag(HSQUIRRELVM vm, int32_t index, int32_t bits) {
    if (int32_t* slot = intParameter(vm, index)) *slot &= ~bits;
}

void globalSetStringParameterCount(HSQUIRRELVM vm, int32_t count) {
    if (!countAllowed(count, u"globalSetStringParameterCount")) return;
    if (System* system = callingSystem(vm))
        system->resizeStringParams(static_cast<uint32_t>(std::max(count, 0)));
}

// The pointer is into the stored string, so it is valid only until that string is assigned again;
// misses return a literal "".
const char16_t* globalGetStringParameterValue(HSQUIRRELVM vm, int32_t index) {
    const std::u16string* value = stringParameter(vm, index);
    return value ? value->c_str() : u"";
}

void globalSetStringParameterValue(HSQUIRRELVM vm, int32_t index, const char16_t* text) {
    // A null text is stored as an empty string.
    if (std::u16string* slot = stringParameter(vm, index)) *slot = text ? text : u"";
}

// Always false, whatever the build.
bool globalIsDebugBuild() { return false; }

// Returns a new table with "width" and "height"; both are 0 when there is no System.
ScriptObject globalGetScreenSize(HSQUIRRELVM vm) {
    const System* system = callingSystem(vm);
    const ScriptObject size = ScriptObject::newTable(vm);
    size.setInt(u"width", system ? static_cast<int32_t>(system->displayWidth()) : 0);
    size.setInt(u"height", system ? static_cast<int32_t>(system->displayHeight()) : 0);
    return size;
}

// The System's network object. Null means no session, which globalIsNetSync reports as false.
Net* session(HSQUIRRELVM vm) {
    const System* system = callingSystem(vm);
    return system ? system->net() : nullptr;
}

// Without a session these natives answer as for a lone local player: count 1 here, id -1,
// connection 0 and ready true below.
int32_t globalGetNetSyncCount(HSQUIRRELVM vm) {
    Net* net = session(vm);
    return net ? net->getPlayerCount() : 1;
}

int32_t globalGetNetSyncId(HSQUIRRELVM vm) {
    Net* net = session(vm);
    return net ? net->getLocalPlayerIndex() : -1;
}

int32_t globalGetNetSyncConnect(HSQUIRRELVM vm, int32_t player) {
    Net* net = session(vm);
    return net ? net->getPlayerConnect(player) : 0;
}

bool globalIsNetSyncReady(HSQUIRRELVM vm) {
    Net* net = session(vm);
    return net ? net->isReady() : true;
}

// 0 when there is either no System or no config.
int32_t globalGetGameVersion(HSQUIRRELVM vm) {
    const System* system = callingSystem(vm);
    const Config* config = system ? system->config() : nullptr;
    return config ? static_cast<int32_t>(config->gameVersion) : 0;
}

}  // namespace

// Kept outside the anonymous namespace because the action engine's contexts register it again.
bool globalIsNetSync(HSQUIRRELVM vm) { return session(vm) != nullptr; }

void registerGlobalNatives(const ScriptObject& table) {
    // Each addFunction returns the table, so the registrations chain. Only the script-visible
    // names matter, not their order.
    table.addFunction(u"globalGetIntegerParameterCount", &globalGetIntegerParameterCount)
        .addFunction(u"globalSetIntegerParameterCount", &globalSetIntegerParameterCount)
        .addFunction(u"globalGetIntegerParameterValue", &globalGetIntegerParameterValue)
        .addFunction(u"globalSetIntegerParameterValue", &globalSetIntegerParameterValue)
        .addFunction(u"globalSetIntegerParameterFlag", &globalSetIntegerParameterFlag)
        .addFunction(u"globalUnsetIntegerParameterFlag", &globalUnsetIntegerParameterFlag)
        .addFunction(u"globalSetStringParameterCount", &globalSetStringParameterCount)
        .addFunction(u"globalGetStringParameterValue", &globalGetStringParameterValue)
        .addFunction(u"globalSetStringParameterValue", &globalSetStringParameterValue)
        .addFunction(u"globalIsDebugBuild", &globalIsDebugBuild)
        .addFunction(u"globalGetScreenSize", &globalGetScreenSize)
        .addFunction(u"globalIsNetSync", &globalIsNetSync)
        .addFunction(u"globalGetNetSyncCount", &globalGetNetSyncCount)
        .addFunction(u"globalGetNetSyncId", &globalGetNetSyncId)
        .addFunction(u"globalGetNetSyncConnect", &globalGetNetSyncConnect)
        .addFunction(u"globalIsNetSyncReady", &globalIsNetSyncReady)
        .addFunction(u"globalGetGameVersion", &globalGetGameVersion);
}
