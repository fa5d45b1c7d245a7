#include "engine/startup/early_fatal_reports.h"

#include <deque>
#include <string>

#include "framework/core/report.h"
#include "framework/file/path.h"
#include "framework/msw/msw.h"
#include "platform/os/module_path.h"
#include "platform/os/utf8.h"

namespace {

// Touched under the report lock only.
bool logStarted = false;
// The last messages before a fatal report (the pack being loaded, where its read failed): the
// log that the fatal report starts begins with them, so that it names what went wrong.
constexpr size_t kKeptMessages = 32;
std::deque<std::u16string> keptMessages;

// The executable's file name without its extension.
std::u16string executableStem() {
    const std::string path = platform::os::moduleFileName();
    std::string name = path.substr(path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return platform::os::utf8ToUtf16(name.empty() ? "tessera" : name);
}

void keepMessage(const char16_t* text) {
    if (keptMessages.size() == kKeptMessages) keptMessages.pop_front();
    keptMessages.emplace_back(text);
}

void earlySink(int32_t level, const char16_t* text) {
    if (level != PEL_REPORT_ERROR) {
        if (level == PEL_REPORT_MESSAGE) keepMessage(text);
        pelReportDefaultSink(level, text);
        return;
    }
    if (!logStarted) {
        logStarted = true;
        pelFileSetAppDirectory(executableStem().c_str());
        pelMswInitialize();
        for (const std::u16string& message : keptMessages)
            pelMswLogSink(PEL_REPORT_MESSAGE, message.c_str());
        keptMessages.clear();
    }
    pelMswLogSink(level, text);
}

}  // namespace

EarlyFatalReports::EarlyFatalReports() {
    pelReportLock();
    logStarted = false;
    keptMessages.clear();
    pelReportUnlock();
    pelReportSetSink(earlySink);
}

EarlyFatalReports::~EarlyFatalReports() {
    pelReportLock();
    if (!logStarted) pelReportSetSink(nullptr);
    keptMessages.clear();
    pelReportUnlock();
}
