/*
 * Config gathers startup settings. applyStartOptions stores the mode and pipes and decides lounge
 * mode from them. readLoungeData and writeLoungeData exchange fixed-size LoungeRecord messages
 * over those pipes, and only in lounge mode. The config script fills a ConfigScriptRecord prepared
 * by initScriptRecord. setWindowClass builds the window class from that record's name.
 */
#include "engine/config/config.h"

#include <cstring>

#include "engine/script/file.h"
#include "engine/script/script_object.h"
#include "engine/script/script_vm.h"
#include "framework/core/report.h"
#include "framework/file/file.h"
#include "framework/msw/window.h"
#include "platform/os/pipe.h"

namespace {

void reportPipeError(const char* tag) {
    pelReport(PEL_REPORT_ERROR, u"Error: [%s] ラウンジとの通信エラー", tag);
}

}  // namespace

bool Config::applyStartOptions(const StartOptions& options) {
    mode = options.mode;
    inputPipe = options.inputPipe;
    outputPipe = options.outputPipe;
    // The mode and pipes are stored even when they do not fit, but loungeFlag then keeps its
    // earlier value.
    if (!pipesMatchMode(options)) return false;
    loungeFlag = options.mode == StartMode::Lounge;
    return true;
}

bool Config::readLoungeData(LoungeRecord* record) {
    if (!loungeFlag) return false;
    size_t waiting = 0;
    if (!platform::os::pipeBytesWaiting(inputPipe, &waiting)) {
        reportPipeError("Config::readLoungeData");
        return false;
    }
    // A partial record stays in the pipe until a later call finds a whole one. False here means no
    // message yet, and nothing is reported.
    if (waiting < sizeof(LoungeRecord)) return false;
    if (!platform::os::pipeRead(inputPipe, record, sizeof(LoungeRecord))) {
        reportPipeError("Config::readLoungeData");
        return false;
    }
    return true;
}

bool Config::writeLoungeData(uint32_t type) {
    if (!loungeFlag) return false;
    LoungeRecord record;
    // Every field except type is zero, padding included.
    std::memset(&record, 0, sizeof(record));
    record.type = type;
    if (platform::os::pipeWrite(outputPipe, &record, sizeof(record))) return true;
    reportPipeError("Config::writeLoungeData");
    return false;
}

void Config::initScriptRecord(ConfigScriptRecord* record) {
    record->windowClassName[0] = 0;
    record->gameId = &gameId;
    record->gameVersion = gameVersion;
    record->shortTitle = shortTitle;
    record->shortTitleCapacity = 32;
    record->gameTitle = gameTitle;
    record->gameTitleCapacity = 32;
    record->logHeader[0] = 0;
    for (int type = 0; type < ConfigScriptRecord::kInputTypes; ++type) {
        record->typeNames[type][0] = 0;
        // Each input type's entry points at its own name buffer and button array inside the
        // record, so the record must not move while the script writes through these pointers.
        record->inputTypes[type] = {record->typeNames[type], record->buttons[type], 0};
        for (int button = 0; button < ConfigScriptRecord::kButtonsPerType; ++button) {
            record->buttonNames[type][button][0] = 0;
            record->buttons[type][button] = {record->buttonNames[type][button], 0, 0};
        }
    }
    record->padCount = 0;
    record->updaterHost[0] = 0;
    record->updaterPort = 0;
    record->updaterDirectory[0] = 0;
}

void Config::runConfigScript(ConfigScriptRecord* record) {
    ScriptVM vm;
    // Each run uses a fresh VM. The table delegates to the VM's root, and registerConfigNatives
    // adds the natives the config script calls.
    const ScriptObject table = ScriptObject::newTableWithDelegate(vm, &vm.root());
    registerConfigNatives(table);
    ScriptTask task(vm, table);
    task.runPath(u"sys/config", record, nullptr, false);
}

void Config::readVersion() {
    PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ_SYSTEM, u"ver", 0);
    if (!file) {
        pelFileReportOpenFailed(u"ver");
        return;
    }
    uint32_t version = 0;
    // On a failed read gameVersion keeps its earlier value, and the file is closed on both paths.
    if (pelFileReadU32(&version, file) != PEL_OK) {
        reportReadFailed(file, "File::readU32", 0, 4);
    } else {
        gameVersion = version;
        pelReport(PEL_REPORT_MESSAGE, u"Message: [%s] game version is \"%u\"", "Config::init",
                  gameVersion);
    }
    pelFileClose(file);
}

std::u16string windowClassSuffix(const char16_t* windowClassName) {
    return u"TAVORIN_ENGINE_" + std::u16string(windowClassName);
}

void Config::setWindowClass(const ConfigScriptRecord& record) {
    pelMswWindowSetClassName(windowClassSuffix(record.windowClassName).c_str());
}
