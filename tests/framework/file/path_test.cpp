/*
 * Tests the path layer's string functions and how it maps bracketed roots to real folders. The
 * string cases cover resolution, joining, extension replacement, splitting off the directory and
 * converting native paths, and they need no fixture. The PathRoots tests use FrameworkFiles, whose
 * temporary folder the expectations treat as holding data, config, tmp and Bin folders.
 * pelFileSetAppDirectory sets state that every later mapping and folder lookup reads until another
 * call changes it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/file/file.h"
#include "framework/file/path.h"
#include "platform/os/utf8.h"
#include "tests/framework/support/file_fixture.h"

namespace {

using tessera::test::FrameworkFiles;

std::u16string wide(const std::string& utf8) { return platform::os::utf8ToUtf16(utf8); }

// Also checks that pelPathResolve's returned length matches the written string, which holds only
// while every result fits the 260-unit buffer.
std::u16string resolve(const char16_t* base, const char16_t* path) {
    char16_t out[260];
    const size_t needed = pelPathResolve(out, base, 260, path);
    EXPECT_EQ(needed, std::u16string(out).size());
    return out;
}

// Only leading "." and ".." segments are consumed, and ".." never climbs above the root:
// "//C:/game/data/" with "../../../x" stops at "//C:/x". Later "a/../b", names like ".hidden" or
// "..x", and absolute or "//" paths pass through unchanged, while backslashes become slashes.
TEST(Path, ResolutionConsumesLeadingDotSegments) {
    const struct {
        const char16_t* base;
        const char16_t* path;
        std::u16string expected;
    } cases[] = {
        {u"//C:/game/data/", u"../x", u"//C:/game/x"},
        {u"//C:/game/data/", u"../../../x", u"//C:/x"},
        {u"//C:/game/data/", u"./x", u"//C:/game/data/x"},
        {u"//C:/game/data/", u"./../y/z", u"//C:/game/y/z"},
        {u"//C:/game/data/", u".hidden", u"//C:/game/data/.hidden"},
        {u"//C:/game/data/", u"..x/y", u"//C:/game/data/..x/y"},
        {u"//C:/game/data/", u"a/../b", u"//C:/game/data/a/../b"},
        {u"//C:/game/data/", u"/abs/file", u"/abs/file"},
        {u"//C:/game/data/", u"//<tmp>/f", u"//<tmp>/f"},
        {u"/home/u/", u"../../../../etc", u"/etc"},
        {u"rel/dir/", u"../f", u"rel/f"},
        {u"//C:\\game\\data\\", u"..\\x", u"//C:/game/x"},
    };
    // Each failure is labelled with the first three characters of its input path.
    for (const auto& c : cases)
        EXPECT_EQ(resolve(c.base, c.path), c.expected) << std::string(c.path, c.path + 3);
}

TEST(Path, BuildersReportTheLengthTheyNeed) {
    char16_t out[64];
    // The result is 3 + 1 + 4 + 4 = 12 units: a slash goes between directory and name only when
    // the directory lacks one, and a dot goes before the extension only when the extension lacks
    // one.
    EXPECT_EQ(pelPathJoin(64, out, u"dir", u"name", u".txt"), 12u);
    EXPECT_EQ(std::u16string(out), u"dir/name.txt");
    pelPathJoin(64, out, u"dir/", u"name", u"txt");
    EXPECT_EQ(std::u16string(out), u"dir/name.txt");
    pelPathJoin(64, out, u"dir", u"name", u"");
    EXPECT_EQ(std::u16string(out), u"dir/name");
    pelPathJoin(64, out, nullptr, u"name", nullptr);
    EXPECT_EQ(std::u16string(out), u"name");

    // Only the last segment's dot counts, so "b.c" stays. An empty or null extension strips the
    // old one, and a missing extension is added.
    const struct {
        const char16_t* path;
        const char16_t* extension;
        std::u16string expected;
    } replacements[] = {
        {u"a/b.c/d.png", u"pib", u"a/b.c/d.pib"},  {u"a/b.c/d", u"pib", u"a/b.c/d.pib"},
        {u"a/b.c/d.png", u".pib", u"a/b.c/d.pib"}, {u"a/b.c/d.png", u"", u"a/b.c/d"},
        {u"a/b.c/d.png", nullptr, u"a/b.c/d"},
    };
    for (const auto& c : replacements) {
        pelPathReplaceExtension(c.path, out, 64, c.extension);
        EXPECT_EQ(std::u16string(out), c.expected);
    }

    // The output is cut to 4 units plus the terminator, but the return value is still the full 12
    // a caller would need.
    char16_t small[5];
    EXPECT_EQ(pelPathJoin(5, small, u"dir", u"name", u"txt"), 12u);
    EXPECT_EQ(std::u16string(small), u"dir/");

    char16_t directory[kPelPathDirectorySize];
    // The returned length includes the trailing slash: "sys/sub/" is 8. A bare name yields 0 and
    // an empty string.
    EXPECT_EQ(pelPathGetDirectory(directory, u"sys/sub/base.cnut"), 8u);
    EXPECT_EQ(std::u16string(directory), u"sys/sub/");
    EXPECT_EQ(pelPathGetDirectory(directory, u"base.cnut"), 0u);
    EXPECT_EQ(std::u16string(directory), u"");

    // A drive path becomes the "//C:/" form, and a POSIX path is kept as it is.
    pelPathFromNative(out, 64, u"C:\\games\\x");
    EXPECT_EQ(std::u16string(out), u"//C:/games/x");
    pelPathFromNative(out, 64, u"/home/u/x");
    EXPECT_EQ(std::u16string(out), u"/home/u/x");
}

using PathRoots = FrameworkFiles;

std::u16string native(const char16_t* path) {
    char16_t out[512];
    pelPathToNative(out, 512, path);
    return out;
}

TEST_F(PathRoots, BracketedRootsMapToTheXdgFoldersAndTheExecutableFolder) {
    const std::u16string base = wide(temp().path());
    // Root names match in any letter case. Unknown bracketed names, including "<anything>", fall
    // back to the executable's Bin folder.
    EXPECT_EQ(native(u"//<localappdata>/game.ini"), base + u"/data/game.ini");
    EXPECT_EQ(native(u"//<LocalAppData>/game.ini"), base + u"/data/game.ini");
    EXPECT_EQ(native(u"//<userappdata>/x"), base + u"/config/x");
    EXPECT_EQ(native(u"//<tmp>/t"), base + u"/tmp/t");
    EXPECT_EQ(native(u"//<anything>/res.dat"), base + u"/Bin/res.dat");
    // Drive-letter and server paths have no native form here, so the result is empty.
    EXPECT_EQ(native(u"//C:/x"), u"");
    EXPECT_EQ(native(u"//server/share/x"), u"");
    EXPECT_EQ(native(u"/abs\\x"), u"/abs/x");

    // The app directory is inserted under every root folder, a trailing slash is tolerated, and
    // nullptr removes it again.
    pelFileSetAppDirectory(u"mygame");
    EXPECT_EQ(native(u"//<localappdata>/game.log"), base + u"/data/mygame/game.log");
    EXPECT_EQ(native(u"//<exe>/res.dat"), base + u"/Bin/mygame/res.dat");
    pelFileSetAppDirectory(u"a/b/");
    EXPECT_EQ(native(u"//<userappdata>/f"), base + u"/config/a/b/f");
    pelFileSetAppDirectory(nullptr);
    EXPECT_EQ(native(u"//<userappdata>/f"), base + u"/config/f");

    // Relative paths resolve against the executable's folder, keeping its letter case.
    EXPECT_EQ(resolve(nullptr, u"sys/base.cnut"), base + u"/Bin/sys/base.cnut");

    // Mapping a root creates the data folder, and only its owner may use it.
    struct stat status {};
    ASSERT_EQ(stat((temp().path() + "/data").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// The folder a check of the game's folders looks at is the one its files go to, named without
// making anything.
TEST_F(PathRoots, TheAppFolderIsTheFolderOfTheRootsFiles) {
    // Points the data root at a folder that does not exist, to show that lookups name it without
    // creating it.
    setenv("XDG_DATA_HOME", (temp().path() + "/unmade/data").c_str(), 1);
    const std::u16string unmade = wide(temp().path()) + u"/unmade/data";
    const struct {
        const char16_t* appDirectory;
        const char16_t* root;
        std::u16string folder;
    } cases[] = {
        {nullptr, u"<localappdata>", unmade},
        {u"MyGame", u"<localappdata>", unmade + u"/MyGame"},
        {u"a\\b", u"<LocalAppData>", unmade + u"/a/b"},
        {u"MyGame", u"<userappdata>", wide(temp().path()) + u"/config/MyGame"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::os::utf16ToUtf8(c.root)));
        pelFileSetAppDirectory(c.appDirectory);
        EXPECT_EQ(pelPathAppFolder(c.root), c.folder);
        EXPECT_FALSE(std::filesystem::exists(temp().path() + "/unmade"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(platform::os::utf16ToUtf8(c.root)));
        pelFileSetAppDirectory(c.appDirectory);
        EXPECT_EQ(native((u"//" + std::u16string(c.root) + u"/game.log").c_str()),
                  c.folder + u"/game.log");
    }
    pelFileSetAppDirectory(nullptr);
    // A relative XDG_DATA_HOME is rejected, and the fallback through a relative HOME is rejected
    // too, which gives an empty folder. HOME is restored afterwards.
    setenv("XDG_DATA_HOME", "relative/data", 1);
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", "relative", 1);
    EXPECT_EQ(pelPathAppFolder(u"<localappdata>"), u"");
    setenv("HOME", home.c_str(), 1);
}

TEST_F(PathRoots, CreateDirectoryMakesEverySegment) {
    pelFileSetAppDirectory(u"mygame");
    // Every missing segment under data/mygame is created, and a repeated call on an existing tree
    // still returns PEL_OK.
    EXPECT_EQ(pelFileCreateDirectory(u"//<localappdata>/replay/2024"), PEL_OK);
    struct stat status {};
    ASSERT_EQ(stat((temp().path() + "/data/mygame/replay/2024").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(pelFileCreateDirectory(u"//<localappdata>/replay/2024"), PEL_OK);
    EXPECT_EQ(pelFileCreateDirectory(u"//C:/nowhere"), PEL_E_ACCESS);
    // A file named "plain" beside the executable blocks the relative path "plain/sub", so creation
    // fails with PEL_E_ACCESS.
    writeBesideExecutable("plain", "x");
    EXPECT_EQ(pelFileCreateDirectory(u"plain/sub"), PEL_E_ACCESS);
}

}  // namespace
