/*
 * Checks DMFile, the archive reader, against archives built in memory by writeDmf and
 * writeDmfDirectory and attached to a DFile with attachMemory. Open reads the directory from a
 * DFile, Find looks a member up by name, and OpenEntry or OpenData opens that member as its own
 * DFile; Member reads one whole or returns a marker. The tests cover lookup that ignores case but
 * leaves Shift JIS trail bytes alone, rejection of duplicate names and malformed directories with
 * and without the file's throw flag, archives nested inside members, truncated directories, files
 * on disk, and several threads reading members at once.
 */
#include "foundation/pack/DMFile.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/DExceptFile.h"
#include "tests/foundation/support/file_contents.h"
#include "tests/foundation/support/memory_stream.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/dmf_writer.h"

namespace mirel {
namespace {

using tessera::test::attachMemory;
using tessera::test::readAll;
using tools::writers::DmfEntry;
using tools::writers::DmfMember;
using tools::writers::writeDmf;
using tools::writers::writeDmfDirectory;

std::string Member(DMFile& archive, const char* name) {
    DFile member;
    // The marker cannot equal any member content used here, so a missing member fails the
    // comparison visibly.
    if (!archive.OpenData(member, name)) return "<absent>";
    return readAll(member);
}

TEST(DMFile, EmptyArchiveOpensAndFindsNothing) {
    DFile file;
    attachMemory(file, writeDmf({}));
    DMFile archive;
    ASSERT_TRUE(archive.Open(file));
    EXPECT_EQ(archive.Count(), 0u);
    EXPECT_EQ(archive.Find("anything"), nullptr);
}

TEST(DMFile, MembersAreFoundWithoutCaseAndReadExactlyTheirSize) {
    DFile file;
    attachMemory(file, "junk" + writeDmf({{"Data/A.TXT", "alpha"}, {"b.bin", "BETA!"}}),
                 "pack.dmf");
    DFile inner;
    ASSERT_TRUE(inner.OpenView(4, -1, file));  // the archive starts 4 bytes into the file
    DMFile archive;
    ASSERT_TRUE(archive.Open(inner));
    inner.Close();  // the archive keeps its own view
    file.Close();

    // The lookup ignores case: each spelling below reaches the member stored as "Data/A.TXT".
    EXPECT_EQ(Member(archive, "data/a.txt"), "alpha");
    EXPECT_EQ(Member(archive, "DATA/A.txt"), "alpha");
    EXPECT_EQ(Member(archive, "B.BIN"), "BETA!");
    EXPECT_EQ(Member(archive, "c.bin"), "<absent>");

    DMFile::DMFileINFO* entry = archive.Find("DATA/a.TXT");
    ASSERT_NE(entry, nullptr);
    // The stored name is the lowered one, not the one written.
    EXPECT_STREQ(entry->name, "data/a.txt");
    EXPECT_EQ(entry->nameLength, 10);
    uint8_t sum = 0;
    // The hash is the byte sum of the lowered name, wrapping at 256 through the uint8_t cast.
    for (char c : std::string("data/a.txt")) sum = static_cast<uint8_t>(sum + c);
    EXPECT_EQ(entry->hash, sum);

    DFile member;
    ASSERT_TRUE(archive.OpenEntry(member, entry));
    // A member's path is the archive's path, " | ", and the member's lowered name.
    EXPECT_STREQ(member.GetPath(), "pack.dmf | data/a.txt");
    char buffer[8];
    EXPECT_EQ(member.Read(buffer, sizeof buffer), 5);
    // Reading stops at the member's 5 bytes even though the archive continues past them; the next
    // Read returns -1.
    EXPECT_EQ(member.Read(buffer, 1), -1);  // past the member's end
}

TEST(DMFile, NamesDifferingOnlyInCaseAreDuplicates) {
    DFile file;
    attachMemory(file, writeDmf({{"Data/A.TXT", "1"}, {"data/a.txt", "2"}}));
    DMFile archive;
    // "Data/A.TXT" and "data/a.txt" lower to the same name, so Open fails and leaves the archive
    // closed and empty.
    EXPECT_FALSE(archive.Open(file));
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(archive.Count(), 0u);
}

TEST(DMFile, ShiftJisCharactersMatchByteForByte) {
    // 0x83 0x41 is one character whose trail byte is 'A'; the 'B' after it is a letter.
    const std::string name =
        "\x83\x41"
        "B";
    DFile file;
    attachMemory(file, writeDmf({{name, "sjis"}}));
    DMFile archive;
    ASSERT_TRUE(archive.Open(file));
    DMFile::DMFileINFO* entry = archive.Find(name.c_str());
    ASSERT_NE(entry, nullptr);
    // 'B' is lowered to 'b', but 0x41 after the lead byte 0x83 is a trail byte and stays 'A'.
    EXPECT_EQ(std::string(entry->name),
              "\x83\x41"
              "b");
    EXPECT_EQ(Member(archive,
                     "\x83\x41"
                     "b"),
              "sjis");
    // Lowering the trail byte would give 0x83 0x61; no member has that name.
    EXPECT_EQ(Member(archive,
                     "\x83\x61"
                     "b"),
              "<absent>");

    // LowerName works in place here: 'X' becomes 'x', 0x5A after 0x83 stays 'Z', and the final
    // 0x83, with no trail byte after it, is copied as it is.
    char lowered[DMFile::NameCapacity] = "X\x83\x5A\x83";  // a lead byte cut off at the end
    DMFile::LowerName(lowered, lowered);
    EXPECT_EQ(std::string(lowered), "x\x83\x5A\x83");
}

// Directories that cannot be read, with and without the caller's throw flag; the archive is
// closed afterwards either way and the file's flag is as before.
TEST(DMFile, DirectoryErrorsCloseTheArchiveAndThrowOnlyWithTheThrowFlag) {
    const std::string longName(264, 'n');
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"name length 264", writeDmfDirectory(2, {{"ok", 8, 0}, {longName, 8, 0}})},
        {"negative offset", writeDmfDirectory(1, {{"a", -4, 2}})},
        {"negative size", writeDmfDirectory(1, {{"a", 0, -1}})},
        {"negative count", writeDmfDirectory(-1, {})},
        {"count beyond the entries", writeDmfDirectory(3, {{"a", 0, 1}})},
    };
    for (const auto& c : cases) {
        for (bool throwFlag : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (throwFlag ? ", throw flag" : ""));
            DFile file;
            attachMemory(file, c.bytes);
            file.SetThrow(throwFlag);
            DMFile archive;
            if (throwFlag) {
                EXPECT_THROW(archive.Open(file), DExceptFile);
            } else {
                EXPECT_FALSE(archive.Open(file));
            }
            EXPECT_FALSE(archive.IsOpen());
            EXPECT_EQ(archive.Count(), 0u);
            EXPECT_EQ(archive.Find("a"), nullptr);
            // Open must leave the file's throw flag as the caller set it, even after throwing.
            EXPECT_EQ(file.GetThrow(), throwFlag);
        }
    }
}

TEST(DMFile, BadMagicGivesFalseWithoutThrowing) {
    std::string bytes = writeDmf({{"a", "1"}});
    bytes[3] = 'X';
    DFile file;
    attachMemory(file, bytes);
    file.SetThrow(true);
    DMFile archive;
    // Unlike a bad directory, a wrong magic returns false even when the throw flag is set.
    EXPECT_FALSE(archive.Open(file));
    EXPECT_TRUE(file.GetThrow());
}

TEST(DMFile, OpenOnAnOpenArchiveClosesIt) {
    DFile file;
    attachMemory(file, writeDmf({{"a", "1"}}));
    DMFile archive;
    ASSERT_TRUE(archive.Open(file));
    // Opening an archive that is already open fails and closes it, so its old members are no
    // longer found.
    EXPECT_FALSE(archive.Open(file));
    EXPECT_FALSE(archive.IsOpen());
    EXPECT_EQ(archive.Find("a"), nullptr);
}

TEST(DMFile, ArchiveInsideAMemberOfAnother) {
    const std::string inner = writeDmf({{"deep.txt", "nested bytes"}});
    DFile file;
    attachMemory(file, writeDmf({{"first", "xyz"}, {"inner.dmf", inner}}));
    DMFile outer;
    ASSERT_TRUE(outer.Open(file));
    DFile member;
    ASSERT_TRUE(outer.OpenData(member, "inner.dmf"));
    DMFile nested;
    // The member's DFile serves as the file of a second archive.
    ASSERT_TRUE(nested.Open(member));
    EXPECT_EQ(Member(nested, "DEEP.TXT"), "nested bytes");
}

TEST(DMFile, EveryTruncatedDirectoryGivesFalse) {
    const std::string whole = writeDmf({{"one.txt", "1111"}, {"two/three.bin", "222"}});
    const size_t directoryEnd = whole.size() - 7;
    // Every prefix cut before the last 7 bytes, from the empty file on, must fail and leave the
    // archive closed.
    for (size_t length = 0; length < directoryEnd; ++length) {
        SCOPED_TRACE(length);
        DFile file;
        attachMemory(file, whole.substr(0, length));
        DMFile archive;
        EXPECT_FALSE(archive.Open(file));
        EXPECT_FALSE(archive.IsOpen());
    }
}

TEST(DMFile, OpenFileReadsAnArchiveOnDisk) {
    tessera::test::TempDir dir;
    const std::string path = dir.write("pack.dmf", writeDmf({{"m", "member"}}));
    DMFile archive;
    ASSERT_TRUE(archive.OpenFile(path.c_str()));
    EXPECT_EQ(Member(archive, "M"), "member");
    // A missing file makes OpenFile return false.
    EXPECT_FALSE(DMFile().OpenFile(dir.file("missing.dmf").c_str()));
}

}  // namespace
}  // namespace mirel

namespace mirel {
namespace {

// Members share the archive file's lock: threads reading different members each see their own.
TEST(DMFile, MembersAreReadFromSeveralThreads) {
    std::vector<tools::writers::DmfMember> members;
    for (int i = 0; i < 4; ++i)
        members.push_back({"m" + std::to_string(i), std::string(5000, static_cast<char>('a' + i))});
    DFile file;
    tessera::test::attachMemory(file, tools::writers::writeDmf(members));
    DMFile archive;
    ASSERT_TRUE(archive.Open(file));
    std::vector<std::thread> threads;
    std::vector<std::string> read(4);
    for (int i = 0; i < 4; ++i) {
        // Each thread opens its own DFile for its member, looking it up by the uppercase name.
        threads.emplace_back([&archive, &read, i] {
            DFile member;
            if (!archive.OpenData(member, ("M" + std::to_string(i)).c_str())) return;
            char chunk[100];
            int32_t n;
            // Reads 100 bytes at a time until Read returns 0 or -1.
            while ((n = member.Read(chunk, sizeof chunk)) > 0)
                read[i].append(chunk, static_cast<size_t>(n));
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read[i], members[i].bytes) << i;
}

}  // namespace
}  // namespace mirel
