/*
 * Checks packs built by buildApfc and mounted with pelFileMountArchive. Each stored byte is XORed
 * with the low byte of its absolute offset, and reads and seeks inside a member undo this. Members
 * are looked up case-insensitively and before loose files beside the executable, and the first
 * mounted pack and the first index entry win. As the corrupt-pack offsets show, a 20-byte header
 * comes first. Index entries follow, each a 4-byte name length, the name in two-byte units and an
 * 8-byte size, and then the members' data. A refused pack is reported once with its failing read
 * and left closed.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "framework/file/file.h"
#include "tests/framework/support/file_fixture.h"
#include "tests/framework/support/report_capture.h"
#include "tests/support/temp_dir.h"
#include "tools/writers/apfc_writer.h"

namespace {

using tessera::test::FrameworkFiles;
using tessera::test::readFileBytes;
using tessera::test::ReportCapture;
using tools::writers::ApfcMember;
using tools::writers::buildApfc;

class Packs : public FrameworkFiles {
protected:
    // The pack goes beside the executable, where mounting looks for it by name.
    void writePack(const std::string& name, const std::vector<ApfcMember>& members) {
        writeBesideExecutable(name, buildApfc(members));
    }

    std::string readMember(const char16_t* name) {
        PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ, name, 0);
        if (!file) return "<none>";
        std::string bytes = readAll(file);
        pelFileClose(file);
        return bytes;
    }
};

// The same seed gives the same bytes, so the stored data can be checked against the expected data.
std::string pattern(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::mt19937 random(seed);
    for (char& byte : bytes) byte = static_cast<char>(random());
    return bytes;
}

// Widens each byte to one unit, which is right only for ASCII.
std::u16string widened(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

// Plain header fields, scrambled as a pack stores them.
std::string scrambled(std::string plain) {
    // For example, byte 300 is XORed with 300 & 0xFF = 44, and byte 256 with 0.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(plain[i] ^ (i & 0xFF));
    return plain;
}

TEST_F(Packs, WriterScramblesEveryByteByItsOffset) {
    const std::string pack = buildApfc({{u"m", std::string(400, '\x5A')}});
    ASSERT_GT(pack.size(), 300u);
    // Byte 300 lies in the member's data, which starts at 20 + 4 + 2 + 8 = 34, so it is stored as
    // 0x5A ^ 44.
    EXPECT_EQ(static_cast<uint8_t>(pack[300]), 0x5A ^ 44);
    EXPECT_EQ(pack.substr(0, 4), scrambled("APFC"));
}

TEST_F(Packs, MembersComeBeforeLooseFilesInAnyCase) {
    // The index names differ in case from the lookups below.
    writePack("res.dat", {{u"sys/base.cnut", "from pack"}, {u"Sys/Other.txt", "other"}});
    writeBesideExecutable("sys/base.cnut", "loose");
    ASSERT_EQ(pelFileMountArchive(u"res.dat"), PEL_OK);
    EXPECT_EQ(readMember(u"SYS/Base.CNUT"), "from pack");
    EXPECT_EQ(readMember(u"sys/other.TXT"), "other");
    EXPECT_EQ(pelFileExists(PEL_FILE_MODE_READ, u"sys/OTHER.txt"), PEL_OK);
    // READ_SYSTEM mode skips packs and finds only loose files.
    EXPECT_EQ(pelFileExists(PEL_FILE_MODE_READ_SYSTEM, u"sys/other.txt"), PEL_E_NOTFOUND);
    PEL_FILE* loose = pelFileOpen(PEL_FILE_MODE_READ_SYSTEM, u"sys/base.cnut", 0);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(readAll(loose), "loose");
    pelFileClose(loose);
    // A folder prefix shared by members is not itself a member.
    EXPECT_EQ(pelFileOpen(PEL_FILE_MODE_READ, u"sys/", 0), nullptr);
    // A mounted pack stays open for reading, so it cannot be rewritten.
    EXPECT_EQ(pelFileOpen(PEL_FILE_MODE_WRITE, u"res.dat", PEL_FILE_CREATE), nullptr);
}

// Reports name a member by its name in the pack's system path, a loose file by its own path as
// written (not the lower-cased key files are looked up by).
TEST_F(Packs, DescriptionsNameTheMemberAndItsPackOrTheLooseFile) {
    // The pack's name is in mixed case; the description keeps it but uses the member's lower-cased
    // name.
    writePack("Res.dat", {{u"Sys/Base.cnut", "member"}});
    const std::string loose = writeBesideExecutable("Loose.BIN", "loose");
    ASSERT_EQ(pelFileMountArchive(u"Res.dat"), PEL_OK);
    const std::u16string folder = widened(executableFolder());
    struct Case {
        const char16_t* path;
        std::u16string description;
    };
    const Case cases[] = {
        {u"sys/BASE.cnut", u"\"sys/base.cnut\" in \"" + folder + u"/Res.dat\""},
        {u"Loose.BIN", u"\"" + widened(loose) + u"\""},
    };
    for (const Case& c : cases) {
        PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ, c.path, 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(pelFileDescribe(file), c.description);
        pelFileClose(file);
    }
}

// A read of nothing, as of an empty member into an empty vector's data, passes no null pointer
// on to the copies and leaves the position where it was.
TEST_F(Packs, EmptyReadsIntoNullSucceedWithNothing) {
    writePack("res.dat", {{u"empty", ""}, {u"full", "abcdef"}});
    writeBesideExecutable("loose.bin", "xyz");
    ASSERT_EQ(pelFileMountArchive(u"res.dat"), PEL_OK);
    for (const char16_t* name : {u"empty", u"full", u"loose.bin"}) {
        PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ, name, 0);
        ASSERT_NE(file, nullptr);
        char first = 0;
        size_t got = 99;
        EXPECT_EQ(pelFileRead(&got, nullptr, 0, file), PEL_OK);
        EXPECT_EQ(got, 0u);
        // Only non-empty files get a one-byte read before the second zero-length read.
        if (file->size > 0) {
            EXPECT_EQ(pelFileRead(&got, &first, 1, file), PEL_OK);
        }
        EXPECT_EQ(pelFileRead(&got, nullptr, 0, file), PEL_OK);  // with buffered bytes left
        EXPECT_EQ(got, 0u);
        uint64_t position = 0;
        pelFileGetPosition(&position, file);
        // The zero-length reads did not move the position.
        EXPECT_EQ(position, file->size > 0 ? 1u : 0u);
        pelFileClose(file);
    }
}

TEST_F(Packs, FirstMountAndFirstIndexEntryWin) {
    // Two entries differ only in case, and the first wins; "shared" is in both packs, and the pack
    // mounted first wins, while "only0" is still found in the second.
    writePack("res.dat", {{u"Sys/A.txt", "first"}, {u"sys/a.TXT", "second"}, {u"shared", "res"}});
    writePack("res0.dat", {{u"shared", "res0"}, {u"only0", "zero"}});
    ASSERT_EQ(pelFileMountArchive(u"res.dat"), PEL_OK);
    ASSERT_EQ(pelFileMountArchive(u"res0.dat"), PEL_OK);
    EXPECT_EQ(readMember(u"SYS/a.txt"), "first");
    EXPECT_EQ(readMember(u"shared"), "res");
    EXPECT_EQ(readMember(u"only0"), "zero");
}

TEST_F(Packs, EmptyPackMountsAndFindsNothing) {
    writePack("empty.dat", {});
    EXPECT_EQ(pelFileMountArchive(u"empty.dat"), PEL_OK);
    EXPECT_EQ(readMember(u"anything"), "<none>");
    // A missing pack gives PEL_E_NOTFOUND, not PEL_E_IO.
    EXPECT_EQ(pelFileMountArchive(u"missing.dat"), PEL_E_NOTFOUND);
}

// A refused pack is named in the log by its path on disk (and the member whose data it lacks),
// with where its read failed.
TEST_F(Packs, CorruptHeadersAndIndexesAreRefusedAndNamed) {
    const std::string good = buildApfc({{u"a", "data"}});
    const std::string header = std::string("APFC") + std::string(12, '\0');
    const std::u16string pack = u"\"" + widened(executableFolder()) + u"/bad.dat\"";
    // Worked numbers: 0x7FFFFFFF entries of at least 12 bytes need 25769803764 bytes from offset
    // 20; a name length of 0xFFFFFFFF doubles to 8589934590 bytes without wrapping; and in "size
    // overflows" the first member takes byte 44, while the second, of size 2^64-1, starts at 45.
    const struct {
        const char* name;
        std::string bytes;
        std::u16string report;  // after "Message: [pelFileMountArchive] "
    } cases[] = {
        {"magic", scrambled("APFD" + std::string(16, '\0')),
         pack + u": magic 0x41504644 at offset 0 is not a pack's"},
        {"version", scrambled(std::string("APFC\0\0\0\1", 8) + std::string(12, '\0')),
         pack + u": version 0x00000001 at offset 4 is not a pack's"},
        {"empty", "", pack + u": reading 4 bytes at offset 0 failed (file of 0 bytes)"},
        {"short header", good.substr(0, 10),
         pack + u": reading 8 bytes at offset 8 failed (file of 10 bytes)"},
        {"huge count", scrambled(header + "\x7F\xFF\xFF\xFF"),
         pack + u": reading 25769803764 bytes at offset 20 failed (file of 20 bytes)"},
        {"name length wraps",
         scrambled(header + std::string("\0\0\0\1\xFF\xFF\xFF\xFF", 8) + "abcdefgh"),
         pack + u": reading 8589934590 bytes at offset 24 failed (file of 32 bytes)"},
        {"name past the end", scrambled(header + std::string("\0\0\0\1\0\0\0\x10", 8) + "ab"),
         pack + u": reading 12 bytes at offset 20 failed (file of 26 bytes)"},
        {"long name past the end",
         scrambled(header + std::string("\0\0\0\1\0\0\0\x10", 8) + std::string(10, 'n')),
         pack + u": reading 32 bytes at offset 24 failed (file of 34 bytes)"},
        {"size past the end",
         scrambled(header + std::string("\0\0\0\1\0\0\0\x04", 8) + std::string(10, 'n')),
         pack + u": reading 8 bytes at offset 32 failed (file of 34 bytes)"},
        {"cut index", good.substr(0, good.size() - 12),
         pack + u": reading 12 bytes at offset 20 failed (file of 26 bytes)"},
        {"member past the end", good.substr(0, good.size() - 1),
         u"\"a\" in " + pack + u": reading 4 bytes at offset 34 failed (file of 37 bytes)"},
        {"size overflows",
         scrambled(
             header +
             std::string("\0\0\0\2\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                         28) +
             "x"),
         u"\"\" in " + pack +
             u": reading 18446744073709551615 bytes at offset 45 failed (file of 45 bytes)"},
    };
    for (const auto& c : cases) {
        writeBesideExecutable("bad.dat", c.bytes);
        ReportCapture capture;
        // Every corrupt pack is refused with PEL_E_IO and a single message-level report.
        EXPECT_EQ(pelFileMountArchive(u"bad.dat"), PEL_E_IO) << c.name;
        ASSERT_EQ(ReportCapture::entries().size(), 1u) << c.name;
        EXPECT_EQ(ReportCapture::entries()[0].level, PEL_REPORT_MESSAGE) << c.name;
        EXPECT_EQ(ReportCapture::entries()[0].text, u"Message: [pelFileMountArchive] " + c.report)
            << c.name;
        // Refused packs are closed again: the file can be rewritten.
        PEL_FILE* writer = pelFileOpen(PEL_FILE_MODE_WRITE, u"bad.dat", PEL_FILE_CREATE);
        EXPECT_NE(writer, nullptr) << c.name;
        if (writer) pelFileClose(writer);
    }
    writeBesideExecutable("a", "loose a");
    // The loose "a" is read, so none of the bad packs stayed mounted.
    EXPECT_EQ(readMember(u"a"), "loose a");  // nothing was mounted
}

TEST_F(Packs, ScrambleKeyFollowsTheAbsoluteOffset) {
    // Header 20 bytes + entry 4 + 2 * 112 + 8: the member's data begins at offset 256.
    const std::u16string name(112, u'n');
    const std::string data = pattern(1100, 1);
    writePack("key.dat", {{name, data}});
    const std::string stored = readFileBytes(executableFolder() + "/key.dat");
    for (int k = 0; k < 3; ++k) {
        // Byte 1020 of the data lies at 256 + 1020 = 1276, so its key is 1276 & 0xFF = 0xFC,
        // followed by 0xFD and 0xFE.
        EXPECT_EQ(static_cast<uint8_t>(stored[1276 + k] ^ data[1020 + k]), 0xFC + k);
    }
    ASSERT_EQ(pelFileMountArchive(u"key.dat"), PEL_OK);
    PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ, name.c_str(), 0);
    ASSERT_NE(file, nullptr);
    // base is the offset of the member's data in the pack.
    EXPECT_EQ(file->base, 256u);
    // Reading after a seek must undo the key of the absolute offset, not the member's own offset.
    EXPECT_EQ(pelFileSeek(file, 1020, 0), PEL_OK);
    char bytes[3];
    size_t got = 0;
    EXPECT_EQ(pelFileRead(&got, bytes, 3, file), PEL_OK);
    EXPECT_EQ(std::string(bytes, 3), data.substr(1020, 3));
    pelFileClose(file);
}

TEST_F(Packs, RandomReadsAndSeeksOverAScrambledMemberMatchThePlainBytes) {
    const std::string before = pattern(333, 2);
    const std::string data = pattern(5000, 3);
    // The member's data starts at 20 + 24 + 24 + 22 + 333 = 423, so its first key is 423 & 0xFF =
    // 167, and "after" follows its end.
    writePack("big.dat", {{u"before", before}, {u"member", data}, {u"after", "tail"}});
    ASSERT_EQ(pelFileMountArchive(u"big.dat"), PEL_OK);
    PEL_FILE* file = pelFileOpen(PEL_FILE_MODE_READ, u"member", 0);
    ASSERT_NE(file, nullptr);
    std::mt19937 random(4);
    for (int round = 0; round < 200; ++round) {
        if (random() % 4 == 0) {
            // The target ranges up to 5000, so the member's end is included.
            const int64_t target = random() % 5001;
            ASSERT_EQ(pelFileSeek(file, target, 0), PEL_OK);
        }
        uint64_t position = 0;
        pelFileGetPosition(&position, file);
        // A third of the reads ask for up to 2499 bytes and the rest for up to 1099, so some reads
        // pass the end.
        const size_t count = random() % 3 == 0 ? random() % 2500 : random() % 1100;
        std::string bytes(count, '\0');
        size_t got = 0;
        ASSERT_EQ(pelFileRead(&got, bytes.data(), count, file), PEL_OK);
        // A read past the end returns only the bytes left.
        ASSERT_EQ(got, std::min<size_t>(count, data.size() - position));
        ASSERT_EQ(bytes.substr(0, got), data.substr(position, got)) << "round " << round;
    }
    pelFileClose(file);
    // The next member still reads intact.
    EXPECT_EQ(readMember(u"after"), "tail");
}

}  // namespace
