#include "framework/msw/msw.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "framework/core/report.h"
#include "framework/core/wide_string.h"
#include "framework/file/file.h"
#include "framework/file/path.h"
#include "framework/msw/window_module.h"
#include "platform/os/file_lock.h"
#include "platform/os/known_folders.h"
#include "platform/os/large_file.h"
#include "platform/os/module_path.h"
#include "platform/os/profile_file.h"
#include "platform/os/utf8.h"
#include "platform/os/whole_file.h"
#include "platform/window/message_box.h"

namespace {

// Everything the sink reads is guarded by the report lock, under which the sink runs.
struct MswModule {
    bool running = false;
    int32_t level = PEL_REPORT_MESSAGE;
    PEL_FILE* log = nullptr;
    // Held while this process owns the log, so a second start of the game neither cuts nor
    // writes the log of the running one.
    platform::os::FileLock logLock;
    bool flushEveryLine = false;
    void* messageBoxOwner = nullptr;
    std::thread::id mainThread;
};

MswModule& mswModule() {
    static MswModule instance;
    return instance;
}

struct ReportLockGuard {
    ReportLockGuard() { pelReportLock(); }
    ~ReportLockGuard() { pelReportUnlock(); }
    ReportLockGuard(const ReportLockGuard&) = delete;
    ReportLockGuard& operator=(const ReportLockGuard&) = delete;
};

const char16_t* levelPrefix(int32_t level) {
    switch (level) {
    case PEL_REPORT_ERROR:
        return u"[Err] ";
    case PEL_REPORT_WARNING:
        return u"[Warn] ";
    case PEL_REPORT_MESSAGE:
        return u"[Mes] ";
    case PEL_REPORT_INFORMATION:
        return u"[Info] ";
    case PEL_REPORT_DEBUG:
        return u"[Debug] ";
    default:
        return u"";
    }
}

// The level a "level" word names, or -1 for any other text.
int32_t levelOfWord(const char16_t* word) {
    static constexpr const char16_t* kWords[] = {u"error", u"warning", u"message", u"information",
                                                 u"debug"};
    for (int32_t level = 0; level < 5; ++level) {
        const size_t length = pelStrLength(kWords[level]);
        if (pelStrLength(word) == length && pelStrCompareNoCase(word, kWords[level], length))
            return level;
    }
    return -1;
}

// Caller holds the report lock. Each piece reaches the operating system before the call
// returns, so the lines before a crash survive; "fileFlush" also syncs them to disk.
void appendToLog(const char16_t* text, size_t length) {
    MswModule& m = mswModule();
    if (!m.log) return;
    pelFileLock();
    if (pelFileWriteText(m.log, nullptr, text, length) == PEL_OK) {
        if (m.flushEveryLine) {
            pelFileCommit(m.log);
        } else {
            pelFileFlush(m.log);
        }
    }
    pelFileUnlock();
}

void fatalStart() { pelReportText(PEL_REPORT_ERROR, u"Error: Can't initialized."); }

// Makes the game's data and settings folders; a folder that cannot be made or written is
// reported with the reason, and false is returned. Nothing already there is changed.
bool prepareGameFolders() {
    for (const char16_t* root : {u"<localappdata>", u"<userappdata>"}) {
        const std::string folder = platform::os::utf16ToUtf8(pelPathAppFolder(root));
        if (folder.empty()) {
            pelReport(PEL_REPORT_WARNING,
                      u"Warning: [%s] the game's folders cannot be named: HOME is not an "
                      u"absolute path",
                      "pelMswInitialize");
            return false;
        }
        const platform::os::FolderProblem problem = platform::os::prepareWritableFolder(folder);
        if (problem.error == 0) continue;
        const std::u16string reason = platform::os::utf8ToUtf16(std::strerror(problem.error));
        if (problem.folder == folder) {
            pelReport(PEL_REPORT_WARNING,
                      u"Warning: [%s] the game's folder \"%ls\" cannot be written: %ls",
                      "pelMswInitialize", platform::os::utf8ToUtf16(folder).c_str(),
                      reason.c_str());
        } else {
            pelReport(PEL_REPORT_WARNING,
                      u"Warning: [%s] the game's folder \"%ls\" cannot be made: \"%ls\": %ls",
                      "pelMswInitialize", platform::os::utf8ToUtf16(folder).c_str(),
                      platform::os::utf8ToUtf16(problem.folder).c_str(), reason.c_str());
        }
        return false;
    }
    return true;
}

// The system path of a framework path.
std::string nativeOf(const char16_t* path) {
    char16_t native[kPelMswPathSize];
    pelPathToNative(native, kPelMswPathSize, path);
    return platform::os::utf16ToUtf8(native);
}

// The system path of a file of the game's data folder.
std::string nativeDataFile(const char16_t* extension) {
    char16_t path[kPelMswPathSize];
    pelMswGetDataFilePath(path, extension);
    return nativeOf(path);
}

// Copies the log of the run before to the previous log, as a whole file, while the lock on the
// log guards it; an empty log (none before) leaves the previous one as it is. 0 when kept, else
// why not (an errno value).
int keepPreviousLog(const std::string& nativeLog) {
    errno = 0;
    const std::optional<std::string> bytes =
        platform::os::readSmallFile(nativeLog, kPelMswPreviousLogMaxBytes);
    if (!bytes) return errno != 0 ? errno : EFBIG;
    if (bytes->empty() ||
        platform::os::replaceFileContent(nativeDataFile(kPelMswPreviousLogExtension), *bytes))
        return 0;
    return errno;
}

// Opens the log when this process can own it: the lock is taken on the file without cutting
// it, and only then is the log of the run before kept and the file cut and written.
void openLog(const char16_t* settingsPath) {
    MswModule& m = mswModule();
    char16_t logPath[kPelMswPathSize];
    pelMswGetDataFilePath(logPath, u"log");
    const std::string nativeLog = nativeOf(logPath);
    if (m.logLock.tryAcquire(nativeLog) != platform::os::FileLock::Result::Acquired) return;
    const int notKept = keepPreviousLog(nativeLog);
    m.log = pelFileOpen(PEL_FILE_MODE_WRITE_ALT, logPath, PEL_FILE_CREATE | PEL_FILE_TEST_BOM);
    if (!m.log) {
        m.logLock.release();
        return;
    }
    m.flushEveryLine =
        platform::os::getPrivateProfileInt(u"debug", u"fileFlush", 0, settingsPath) != 0;
    if (notKept != 0) {
        const std::u16string line =
            levelPrefix(PEL_REPORT_WARNING) +
            (u"Warning: [pelMswInitialize] the previous log could not be kept: " +
             platform::os::utf8ToUtf16(std::strerror(notKept))) +
            u"\r\n";
        appendToLog(line.c_str(), line.size());
    }
}

// The start creates the game's folder of the roaming settings, which the runtime itself never
// fills: left empty, it goes again, so a run leaves no empty folder behind.
void removeUnusedConfigFolder() {
    char16_t folder[kPelMswPathSize];
    pelPathToNative(folder, kPelMswPathSize, u"//<userappdata>/");
    if (folder[0]) platform::os::largeFileRemoveEmptyDirectory(platform::os::utf16ToUtf8(folder));
}

}  // namespace

void pelMswInitialize() {
    {
        ReportLockGuard guard;
        if (mswModule().running) return;
        mswModule().running = true;
        mswModule().mainThread = std::this_thread::get_id();
    }
    // From here every report reaches the user as a box (standard error without a display),
    // those on the game's folders too.
    pelReportSetSink(pelMswLogSink);
    if (!prepareGameFolders()) fatalStart();

    char16_t settingsPath[kPelMswPathSize];
    pelMswGetSettingsFilePath(settingsPath);
    char16_t word[32];
    platform::os::getPrivateProfileString(u"debug", u"level", u"", word, 32, settingsPath);
    {
        ReportLockGuard guard;
        if (const int32_t level = levelOfWord(word); level >= 0) mswModule().level = level;
        if (platform::os::getPrivateProfileInt(u"debug", u"file", 1, settingsPath) != 0)
            openLog(settingsPath);
    }
    // The common controls and the timer resolution need no start here; the settings
    // dialog's module is started by the application right after this.
    pelMswWindowStartModule();

    static const bool registered = std::atexit(pelMswFinalize) == 0;
    if (!registered) fatalStart();
}

void pelMswFinalize() {
    MswModule& m = mswModule();
    {
        ReportLockGuard guard;
        if (!m.running) return;
        m.running = false;
        pelReportSetSink(nullptr);
        if (m.log) pelFileClose(m.log);
        m.log = nullptr;
        m.logLock.release();
        m.flushEveryLine = false;
        m.level = PEL_REPORT_MESSAGE;
        m.messageBoxOwner = nullptr;
    }
    pelMswWindowStopModule();
    removeUnusedConfigFolder();
}

void pelMswGetDataFilePath(char16_t* output, const char16_t* extension) {
    const std::u16string executable = platform::os::utf8ToUtf16(platform::os::moduleFileName());
    const size_t slash = executable.find_last_of(u"/\\");
    const std::u16string name =
        slash == std::u16string::npos ? executable : executable.substr(slash + 1);
    char16_t renamed[kPelMswPathSize];
    pelPathReplaceExtension(name.c_str(), renamed, kPelMswPathSize, extension);
    pelPathJoin(kPelMswPathSize, output, u"//<localappdata>/", renamed, nullptr);
}

void pelMswGetSettingsFilePath(char16_t* output) {
    char16_t dataPath[kPelMswPathSize];
    pelMswGetDataFilePath(dataPath, u"ini");
    pelPathToNative(output, kPelMswPathSize, dataPath);
}

void pelMswLogSink(int32_t level, const char16_t* text) {
    MswModule& m = mswModule();
    const char16_t* prefix = levelPrefix(level);
    if (m.log && level <= m.level) {
        std::u16string line = prefix;
        line += text;
        line += u"\r\n";
        appendToLog(line.c_str(), line.size());
    }
    if (level == PEL_REPORT_ERROR || level == PEL_REPORT_WARNING) {
        // The box is modal and holds the report lock until closed: other threads' reports
        // wait meanwhile.
        void* owner = std::this_thread::get_id() == m.mainThread ? m.messageBoxOwner : nullptr;
        const uint32_t icon = level == PEL_REPORT_ERROR ? platform::window::kMbIconError
                                                        : platform::window::kMbIconWarning;
        // SIGTERM or SIGINT closes the box: a fatal report ends the game with its exit code as
        // it would have once closed; after a warning the signal ends the game.
        platform::window::reportBox(owner, std::u16string_view(text), std::u16string_view(prefix),
                                    platform::window::kMbOk | icon, level == PEL_REPORT_ERROR);
    }
}

void pelMswSetLogLevel(int32_t level) {
    ReportLockGuard guard;
    mswModule().level = level;
}

void pelMswSetMessageBoxOwner(void* window) {
    ReportLockGuard guard;
    mswModule().messageBoxOwner = window;
}

void pelMswLogWrite(const char16_t* text, size_t length) {
    ReportLockGuard guard;
    appendToLog(text, length);
}
