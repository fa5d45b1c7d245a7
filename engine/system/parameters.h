#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Scripts may grow either parameter array to this many entries: they live in memory and in the
// parameter file, which is read whole at start-up.
inline constexpr int32_t kMaxScriptParameterCount = 65536;

// The script parameters that persist from one run to the next: integers and strings by index,
// kept in the parameter file. Big-endian: N, N x i32, M, then M x {u32 length L, L x u16}.
struct SystemParameters {
    // Grow to n entries (new ones 0 or empty); a smaller n changes nothing.
    void resizeInts(uint32_t n);
    void resizeStrings(uint32_t n);
    void clear();

    // Reads the file at the framework path, replacing the parameters. Every failure is a
    // level-0 report tagged with the read that failed; counts the rest of the file cannot
    // hold fail as the short read of "File::readU32" before anything is allocated.
    void load(const char16_t* path);
    // The file's bytes.
    std::string serialize() const;
    // Writes the file through a temporary file renamed over the old one, so a crash never
    // leaves a cut file; a failure is reported as saveWholeFile reports it.
    void save(const char16_t* path) const;

    std::vector<int32_t> ints;
    std::vector<std::u16string> strings;
};

// Writes a whole file at the framework path through a temporary file renamed over the old one
// (its directory made first); a failure is reported with the file and the reason, then as the
// level-0 report that the file cannot be opened.
bool saveWholeFile(const char16_t* path, std::string_view bytes);
