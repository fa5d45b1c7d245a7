/*
 * Sends every report through one process-wide state. The text is formatted and passed to the
 * current sink under the recursive report lock, then handed to the exit hook once the lock is
 * released. The sink and hook can be swapped at run time, and NULL restores the defaults.
 */
#include "framework/core/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "framework/core/format.h"
#include "framework/core/lock.h"
#include "platform/os/debug_output.h"
#include "platform/os/utf8.h"
#include "platform/os/whole_file.h"

namespace {

// The sink and the hook hold their defaults from the start of the process, so reports made
// before the core module starts still reach standard error.
struct ReportState {
    PEL_LOCK lock;
    PEL_REPORT_SINK sink = pelReportDefaultSink;
    PEL_REPORT_EXIT_HOOK exitHook = pelReportExitHook;
};

ReportState& state() {
    // A function-local static built on first use, so even the earliest report finds the lock and
    // the defaults.
    static ReportState instance;
    return instance;
}

void deliver(int32_t level, const char16_t* text) {
    PEL_REPORT_EXIT_HOOK hook;
    {
        std::lock_guard guard(state().lock);
        state().sink(level, text);
        // The hook is copied under the lock and called outside it, so a hook that exits or reports
        // again does not run while holding the lock.
        hook = state().exitHook;
    }
    hook(level);
}

// The system's text of an errno value.
std::u16string reasonText(int error) { return platform::os::utf8ToUtf16(std::strerror(error)); }

}  // namespace

void pelReport(int32_t level, const char16_t* format, ...) {
    // One unit more than kPelReportMaxText leaves room for the terminator of a cut message.
    char16_t text[kPelReportMaxText + 1];
    va_list args;
    va_start(args, format);
    pelVformatCut(text, kPelReportMaxText + 1, format, args);
    va_end(args);
    deliver(level, text);
}

void pelReportText(int32_t level, const char16_t* text) { deliver(level, text); }

void pelReportLock() { state().lock.enter(); }

void pelReportUnlock() { state().lock.leave(); }

void pelReportSetSink(PEL_REPORT_SINK sink) {
    std::lock_guard guard(state().lock);
    state().sink = sink ? sink : pelReportDefaultSink;
}

void pelReportSetExitHook(PEL_REPORT_EXIT_HOOK hook) {
    std::lock_guard guard(state().lock);
    state().exitHook = hook ? hook : pelReportExitHook;
}

void pelReportDefaultSink(int32_t level, const char16_t* text) {
    std::string utf8 = platform::os::utf16ToUtf8(text);
    utf8 += '\n';
    // Levels above warning go to the debug channel. Errors and warnings go to standard error,
    // flushed at once because the default hook may end the process right after.
    if (level > PEL_REPORT_WARNING) {
        platform::os::outputDebugUtf8(utf8);
        return;
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void pelReportExitHook(int32_t level) {
    if (level == PEL_REPORT_ERROR) std::exit(1);
}

void pelReportOutOfMemory() { pelReportText(PEL_REPORT_ERROR, u"Error: Out of memory."); }

void pelReportWriteFailed(const char16_t* path, int error) {
    pelReport(PEL_REPORT_WARNING, u"Warning: [%s] \"%ls\" cannot be written: %ls", "File::create",
              path, reasonText(error).c_str());
    // The warning with the reason comes first, because this level-0 report runs the exit hook.
    pelReport(PEL_REPORT_ERROR, u"Error: [%s] \"%ls\"を開けません。", "File::create", path);
}

bool pelReportUnreadableFile(const char* tag, const char16_t* what, const char16_t* systemPath) {
    const int problem = platform::os::wholeFileProblem(platform::os::utf16ToUtf8(systemPath));
    // A result of 0 is no problem; any other value is treated as an errno for reasonText.
    if (problem == 0) return false;
    pelReport(PEL_REPORT_WARNING, u"Warning: [%s] %ls \"%ls\" cannot be read: %ls", tag, what,
              systemPath, reasonText(problem).c_str());
    return true;
}
