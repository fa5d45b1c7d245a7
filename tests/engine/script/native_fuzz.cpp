/*
 * Implements the shared pieces of the native fuzz targets: extending libFuzzer's command line with
 * fixed limits, writing seed programs to a folder named in the environment, folding recorded
 * reports into a run's digest, and loading a saved corpus in a stable order. The digest and corpus
 * helpers feed the corpus independence check, which compares each input's digest run in sequence
 * with its digest run alone.
 */
#include "tests/engine/script/native_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace tessera::test {

void addNativeFuzzLimits(int* argc, char*** argv) {
    // Static because *argv is left pointing into this vector after the call returns; the flags are
    // static char arrays because argv entries are non-const.
    static std::vector<char*> arguments;
    static char timeout[] = "-timeout=1";
    static char memory[] = "-rss_limit_mb=2048";
    static char leaks[] = "-detect_leaks=0";
    // An input reaches some ten thousand features; the entropic schedule's bookkeeping of each
    // one's frequency cost more than the calls themselves.
    static char schedule[] = "-entropic=0";
    // The dictionary's path comes from the TESSERA_NATIVE_DICTIONARY macro, joined to the flag
    // name at compile time.
    static std::string dictionary = "-dict=" TESSERA_NATIVE_DICTIONARY;
    arguments.assign(*argv, *argv + *argc);
    // libFuzzer takes the last of repeated flags: the limits go before the caller's.
    arguments.insert(arguments.begin() + 1, {timeout, memory, leaks, schedule, dictionary.data()});
    // argv ends with a null entry as main's does, and argc leaves that entry out.
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

bool writeNativeSeeds(const SweepEngine& engine) {
    const char* folder = std::getenv("TESSERA_NATIVE_SEEDS");
    // Unset means a normal fuzz run; the caller then runs the input instead.
    if (!folder) return false;
    const NativeSeeds seeds = nativeSeedPrograms(engine, 8, 32);
    const auto write = [folder](const std::vector<std::vector<uint8_t>>& programs,
                                const char* prefix) {
        for (size_t i = 0; i < programs.size(); ++i) {
            // Files are named by prefix and index, so writing again into the same folder
            // overwrites earlier seeds instead of adding to them.
            std::ofstream out(std::string(folder) + "/" + prefix + std::to_string(i),
                              std::ios::binary);
            out.write(reinterpret_cast<const char*>(programs[i].data()),
                      static_cast<std::streamsize>(programs[i].size()));
        }
    };
    write(seeds.valid, "seed_");
    write(seeds.extreme, "extreme_");
    return true;
}

uint64_t addReportsDigest(uint64_t digest, const std::string& folder) {
    // Every occurrence of the folder is removed from each text, so digests do not depend on where
    // the temporary folder lies. An empty folder skips the removal, because find would match it at
    // every position and never stop.
    const std::u16string skipped(folder.begin(), folder.end());
    for (const ReportCapture::Entry& report : ReportCapture::entries()) {
        std::u16string text = report.text;
        for (size_t at; !skipped.empty() && (at = text.find(skipped)) != std::u16string::npos;)
            text.erase(at, skipped.size());
        // Level and text both enter the digest, in the order the reports were recorded.
        digest = addDigest(digest, &report.level, sizeof(report.level));
        digest = addDigest(digest, text.data(), text.size() * sizeof(char16_t));
    }
    return digest;
}

std::vector<NativeInput> readNativeCorpus(const std::string& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // The error_code overload keeps an unreadable or missing folder from throwing; the loop then
    // finds no files.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Sorted by full path, so every run sees the inputs in the same order whatever order the file
    // system lists them in.
    std::sort(files.begin(), files.end());
    std::vector<NativeInput> inputs;
    for (const std::filesystem::path& file : files) {
        const std::string bytes = readFileBytes(file.string());
        // Only the file name is kept, to name the input in failure messages.
        inputs.push_back({file.filename().string(), {bytes.begin(), bytes.end()}});
    }
    return inputs;
}

}  // namespace tessera::test
