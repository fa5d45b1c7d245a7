/*
 * Exercises the pack registry as a whole: names registered with lfmRegistPack get indices, and
 * those indices drive the existence test, the file-name builder and the open. Each pack is backed
 * by a .dmf archive beside the program, by a loose folder, or by an installed LFmOverride
 * provider. The registry and the provider are global, so each test expects to start with nothing
 * registered and gets index 0 for its first name. A provider must be installed before a pack is
 * registered if it is to take over that pack, and lfmRegistOverride(nullptr) clears it before
 * another may be installed. Every failure logs one line to log_ and then throws LExceptGame.
 */
#include "foundation/pack/pack_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/DPath.h"
#include "foundation/pack/pack_diagnostics.h"
#include "render3d/diagnostics/diagnostics.h"
#include "tests/foundation/support/file_contents.h"
#include "tests/foundation/support/memory_stream.h"
#include "tests/foundation/support/pack_fixture.h"
#include "tools/writers/dmf_writer.h"

namespace mirel {
namespace {

using tessera::test::attachMemory;
using tessera::test::readAll;
using tools::writers::writeDmf;

// Copies the result into a std::string before buffer leaves scope, so callers can compare it
// freely even when the returned text lives in buffer.
std::string PackFileName(uint32_t index, const char* name) {
    char buffer[DPATH_SIZE];
    return lfmGetPackFileName(index, buffer, name);
}

// Records the provider calls and answers from a set of names.
class FakeProvider : public LFmOverride {
public:
    // Logs "exists <name>" and answers true only for an exact, case-sensitive match in names;
    // tests read the log back to see which names were probed and in what order.
    bool Exists(const char* name) override {
        calls.push_back(std::string("exists ") + name);
        for (const std::string& present : names)
            if (present == name) return true;
        return false;
    }
    // Logs the path and flags, then attaches the same in-memory text "from provider" whatever the
    // path, so a read shows that the provider served the open.
    void Open(DFile& file, const char* path, uint32_t flags) override {
        calls.push_back(std::string("open ") + path + " " + std::to_string(flags));
        tessera::test::attachMemory(file, "from provider", path);
    }

    // Names that Exists reports as present; left empty, every probe fails.
    std::vector<std::string> names;
    // One string per call, in arrival order.
    std::vector<std::string> calls;
};

// Creates the provider, gives it the names and registers it globally, returning the handle so the
// test can read calls afterwards. Registering while another provider is installed throws, so loops
// clear the previous one first.
rcptr<FakeProvider> InstallProvider(std::vector<std::string> names = {}) {
    rcptr<FakeProvider> provider;
    provider.Create();
    provider->names = std::move(names);
    lfmRegistOverride(provider);
    return provider;
}

// Indices follow first registration and ignore case: "Res", "RES" and "res" all give 0, the empty
// name is a pack of its own at 1, and a later new name takes 2.
TEST_F(PackRegistryTest, RegisteringANameInAnyCaseGivesTheSameIndex) {
    EXPECT_EQ(lfmRegistPack("Res"), 0u);
    EXPECT_EQ(lfmRegistPack(""), 1u);
    EXPECT_EQ(lfmRegistPack("RES"), 0u);
    EXPECT_EQ(lfmRegistPack("res"), 0u);
    EXPECT_EQ(lfmRegistPack("other"), 2u);
    EXPECT_EQ(lfmRegistPack(""), 1u);
}

// Member lookup ignores case (stored as "Tex/A.png", found as "tex/a.png" and "TEX/a.png"), and an
// archive pack's file name is the pack name joined to the member as given, with no program
// directory.
TEST_F(PackRegistryTest, ArchivePackOpensMembers) {
    dir_.write("data.dmf", writeDmf({{"Tex/A.png", "png bytes"}}));
    const uint32_t pack = lfmRegistPack("data");
    EXPECT_TRUE(lfmIsPackDataExist(pack, "tex/a.png"));
    EXPECT_FALSE(lfmIsPackDataExist(pack, "tex/b.png"));
    EXPECT_EQ(PackFileName(pack, "tex/a.png"), "data/tex/a.png");

    DFile file;
    attachMemory(file, "left open");  // replaced by the member
    // The open replaces whatever the DFile held, so only the member's bytes are read back.
    lfmOpenPackData(pack, file, "TEX/a.png");
    EXPECT_EQ(readAll(file), "png bytes");
}

// A member absent from an otherwise valid archive throws and logs one line naming both the pack
// and the file.
TEST_F(PackRegistryTest, AMemberMissingFromTheArchiveIsFatal) {
    dir_.write("data.dmf", writeDmf({}));
    const uint32_t pack = lfmRegistPack("data");
    DFile file;
    EXPECT_THROW(lfmOpenPackData(pack, file, "none.bin"), LExceptGame);
    EXPECT_EQ(log_.text(),
              Sjis("[lfmOpenPackData] 指定パック\"data\"にファイル\"none.bin\"は存在しません\n"));
}

// A damaged directory may claim more bytes than the archive holds: the read of that member
// fails naming it, before a reader could size a buffer by the claim, and is never shortened.
TEST_F(PackRegistryTest, AMemberRunningPastTheArchivesEndIsFatalNamingIt) {
    // Three entries with one-letter names take 4 + 4 + 3 * 13 = 47 bytes; 10 data bytes follow.
    dir_.write("data.dmf", tools::writers::writeDmfDirectory(
                               3, {{"a", 47, 10}, {"b", 47, 11}, {"c", 57, 0x7FFFFFF0}}) +
                               "0123456789");
    // Worked numbers: data starts at 47 and the file is 57 bytes long, so a's 47 + 10 ends exactly
    // at the end, b's 47 + 11 runs one byte past it, and c starts at the end with a size near
    // 2^31.
    const uint32_t pack = lfmRegistPack("data");
    DFile file;
    // a fits exactly, so it opens and all ten bytes read back.
    lfmOpenPackData(pack, file, "a");
    EXPECT_EQ(readAll(file), "0123456789");
    // The log keeps every earlier line, so the expected text grows by one line per failing member.
    std::string expected;
    for (const char* name : {"b", "c"}) {
        SCOPED_TRACE(name);
        // The directory still lists the member, so the existence test passes; only the open checks
        // its extent.
        EXPECT_TRUE(lfmIsPackDataExist(pack, name));
        EXPECT_THROW(lfmOpenPackData(pack, file, name), LExceptGame);
        expected +=
            "ファイル \"" + programDir() + "data.dmf | " + name + "\" を読み込めませんでした。\n";
        EXPECT_EQ(log_.text(), Sjis(expected));
    }
}

// Bytes that fail to parse make registration throw and log the full archive path, and nothing is
// registered: the next new name gets index 0.
TEST_F(PackRegistryTest, AnUnreadableArchiveIsFatalAndNotRegistered) {
    dir_.write("broken.dmf", "DMF \x01\x00\x00\x00\xff");
    EXPECT_THROW(lfmRegistPack("broken"), LExceptGame);
    const std::string path = programDir() + "broken.dmf";
    EXPECT_EQ(log_.text(), Sjis("[lfmRegistPack] パックファイル\"" + path + "\"が異常です\n"));
    EXPECT_EQ(lfmRegistPack("other"), 0u);
}

// With no archive of that name a pack is a folder beside the program, and the empty name is the
// program's own folder, so it also reaches files inside loose/. Unlike archive packs, loose packs'
// file names carry the program directory.
TEST_F(PackRegistryTest, LoosePacksAreFoldersBesideTheProgram) {
    dir_.write("loose/sub/a.txt", "loose file");
    dir_.write("b.txt", "plain file");
    const uint32_t loose = lfmRegistPack("loose");
    const uint32_t plain = lfmRegistPack("");

    EXPECT_TRUE(lfmIsPackDataExist(loose, "sub/a.txt"));
    EXPECT_FALSE(lfmIsPackDataExist(loose, "b.txt"));
    EXPECT_TRUE(lfmIsPackDataExist(plain, "b.txt"));
    EXPECT_TRUE(lfmIsPackDataExist(plain, "loose/sub/a.txt"));
    EXPECT_EQ(PackFileName(loose, "sub/a.txt"), programDir() + "loose/sub/a.txt");
    EXPECT_EQ(PackFileName(plain, "b.txt"), programDir() + "b.txt");

    DFile file;
    lfmOpenPackData(loose, file, "sub/a.txt");
    EXPECT_EQ(readAll(file), "loose file");
    lfmOpenPackData(plain, file, "b.txt");
    EXPECT_EQ(readAll(file), "plain file");

    // A missing loose file throws and logs its full path.
    EXPECT_THROW(lfmOpenPackData(loose, file, "missing.txt"), LExceptGame);
    EXPECT_EQ(log_.text(),
              Sjis("ファイル \"" + programDir() + "loose/missing.txt\" を開けませんでした。\n"));
}

// Only index 0 exists, so 1, 7 and 0xFFFFFFFF all throw; the log prints the index as a signed
// number, so 0xFFFFFFFF appears as -1.
TEST_F(PackRegistryTest, BadPackIndicesAreFatal) {
    lfmRegistPack("");
    DFile file;
    char buffer[DPATH_SIZE];
    EXPECT_THROW(lfmGetPackFileName(1, buffer, "x"), LExceptGame);
    EXPECT_THROW(lfmIsPackDataExist(7, "x"), LExceptGame);
    EXPECT_THROW(lfmOpenPackData(0xFFFFFFFF, file, "x"), LExceptGame);
    EXPECT_EQ(log_.text(), Sjis("[lfmGetPackFileName] パック番号が異常(1)\n"
                                "[lfmIsPackDataExist] パック番号が異常(7)\n"
                                "[lfmOpenPackData] パック番号が異常(-1)\n"));
}

// With a provider, the existence test asks it for the bare member name, while opens hand it the
// pack path with flag 1 and lfmOpenPath passes its own flags through. lfmOpenPackData calls only
// Open, file names drop the program directory, and the archive's own bytes are never read.
TEST_F(PackRegistryTest, TheProviderGetsBareNamesToTestAndPackPathsToOpen) {
    dir_.write("data.dmf", writeDmf({{"x", "archive"}}));
    const uint32_t plain = lfmRegistPack("");
    const rcptr<FakeProvider> provider = InstallProvider({"x"});
    const uint32_t pack = lfmRegistPack("data");  // not read as an archive with a provider

    EXPECT_TRUE(lfmIsPackDataExist(pack, "x"));
    DFile file;
    lfmOpenPackData(pack, file, "x");
    EXPECT_EQ(readAll(file), "from provider");
    lfmOpenPackData(plain, file, "x");
    lfmOpenPath("y/z", file, 12);
    EXPECT_EQ(PackFileName(pack, "x"), "data/x");
    EXPECT_EQ(PackFileName(plain, "x"), "x");
    EXPECT_EQ(provider->calls,
              (std::vector<std::string>{"exists x", "open data/x 1", "open x 1", "open y/z 12"}));
}

// The bare name is probed first, then name.extension for each colon-separated entry in list order,
// stopping at the first hit; on a miss the buffer keeps the bare name and the result is false. An
// empty entry probes the bare name again, and a line feed ends the list. With both tex.bmp and
// tex.png present, "png:bmp" stops at tex.png after two probes.
TEST_F(PackRegistryTest, FindFirstExistingProbesTheNameThenEachExtension) {
    const uint32_t pack = lfmRegistPack("");
    const struct {
        const char* extensions;
        std::vector<std::string> present;
        bool found;
        const char* result;
        std::vector<std::string> probes;
    } cases[] = {
        {"png:bmp", {}, false, "tex", {"tex", "tex.png", "tex.bmp"}},
        {"png::bmp", {}, false, "tex", {"tex", "tex.png", "tex", "tex.bmp"}},
        {"png:bmp", {"tex.bmp", "tex.png"}, true, "tex.png", {"tex", "tex.png"}},
        {"png:bmp", {"tex"}, true, "tex", {"tex"}},
        {"dgt:dgi:png:jpg:jpeg:bmp",
         {"tex.jpeg"},
         true,
         "tex.jpeg",
         {"tex", "tex.dgt", "tex.dgi", "tex.png", "tex.jpg", "tex.jpeg"}},
        {"png\nbmp", {}, false, "tex", {"tex", "tex.png"}},  // a line feed ends the list
        {"", {}, false, "tex", {"tex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extensions);
        // Clears the previous case's provider, since installing a second one throws.
        lfmRegistOverride(nullptr);
        const rcptr<FakeProvider> provider = InstallProvider(c.present);
        char buffer[DPATH_SIZE];
        EXPECT_EQ(lfmFindFirstExisting(buffer, pack, "tex", c.extensions), c.found);
        EXPECT_STREQ(buffer, c.result);
        std::vector<std::string> probes;
        // Strips the seven characters of "exists ", as every call here is an existence probe.
        for (const std::string& call : provider->calls) probes.push_back(call.substr(7));
        EXPECT_EQ(probes, c.probes);
    }
}

// A second install throws with one log line; passing nullptr removes the provider so a new one can
// be installed.
TEST_F(PackRegistryTest, ASecondProviderIsFatalWhileNullReplacesIt) {
    InstallProvider();
    EXPECT_THROW(InstallProvider(), LExceptGame);
    EXPECT_EQ(log_.text(), Sjis("[lfmRegistOverride] すでにoverrideされている\n"));
    lfmRegistOverride(nullptr);
    InstallProvider();
}

// lfmReleasePacks forgets both registrations and the provider: the next name gets index 0 again,
// and a.txt is found on disk, where the empty provider would have answered false.
TEST_F(PackRegistryTest, ReleasingForgetsPacksAndProvider) {
    dir_.write("a.txt", "x");
    InstallProvider();
    lfmRegistPack("first");
    lfmReleasePacks();
    const uint32_t plain = lfmRegistPack("");
    EXPECT_EQ(plain, 0u);
    EXPECT_TRUE(lfmIsPackDataExist(plain, "a.txt"));  // no provider any more
}

}  // namespace
}  // namespace mirel

namespace mirel {
namespace {

// The message's %s receives the pack path of the file, not the bare name. The threshold is raised
// to 3 so the level-3 message is logged and is restored before the log check; the error variant
// logs and then throws.
TEST_F(PackRegistryTest, DiagnosticsNameAFileByItsPackPath) {
    dir_.write("data.dmf", tools::writers::writeDmf({}));
    const uint32_t pack = lfmRegistPack("data");
    const int32_t savedThreshold = l3dLogThreshold;
    l3dLogThreshold = 3;
    l3dLogPack("tex/a.png", 3, "[loader] load \"%s\"", pack);
    EXPECT_THROW(l3dErrorPack("tex/b.png", "[loader] cannot read %s", pack), LExceptGame);
    l3dLogThreshold = savedThreshold;
    EXPECT_EQ(log_.text(),
              "[loader] load \"data/tex/a.png\"\n[loader] cannot read data/tex/b.png\n");
}

}  // namespace
}  // namespace mirel
