/*
 * Tests File's binary I/O. Values written through the write helpers come out big-endian, and
 * strings as a 32-bit unit count followed by UTF-16 units; the read helpers give them back. A
 * short read or a failed open raises FatalReport after reports naming the operation and the file.
 * The fixture keeps a temporary folder, writes test bytes there as in.bin to read, and returns
 * what a lambda wrote to out.bin. ReportCapture records the reports of a test; with Fatal::Return
 * a failing call comes back, so what it left in the destination can be checked.
 */
#include "engine/script/file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "framework/core/core.h"
#include "framework/file/file.h"
#include "platform/os/known_folders.h"
#include "tests/engine/script/script_test_support.h"
#include "tests/support/temp_dir.h"

namespace tessera::test {
namespace {

class FileTest : public testing::Test {
protected:
    // Registers the file module and then initializes the framework, once per test, before any File
    // is used.
    FileTest() {
        pelFileRegisterModule();
        pelInitialize();
    }

    // Builds the UTF-16 path File::create takes for a name inside the temporary folder; the
    // failure reports quote this same form.
    std::u16string path(const std::string& name) const { return widen(temp_.file(name)); }

    // Creates out.bin for writing and hands the File to the lambda. It closes the file before
    // reading its raw bytes back from disk for comparison.
    std::string written(const std::function<void(File&)>& write) {
        File file;
        file.create(path("out.bin").c_str(), PEL_FILE_MODE_WRITE, PEL_FILE_CREATE);
        write(file);
        file.close();
        return readFileBytes(temp_.file("out.bin"));
    }

    // Opens a file holding the bytes for reading.
    void openWith(File& file, const std::string& bytes) {
        // in.bin is rewritten on each call, so one test can open several inputs in turn, as the
        // short-read table does.
        temp_.write("in.bin", bytes);
        file.create(path("in.bin").c_str(), PEL_FILE_MODE_READ, 0);
    }

    // Owned by the fixture, so each test works in its own temporary folder.
    TempDir temp_;
};

TEST_F(FileTest, ValuesAreWrittenBigEndian) {
    EXPECT_EQ(written([](File& f) { f.writeU32(3); }), std::string("\0\0\0\3", 4));
    EXPECT_EQ(written([](File& f) { f.writeI32(-2); }), "\xFF\xFF\xFF\xFE");
    EXPECT_EQ(written([](File& f) { f.writeF32(1.0f); }), std::string("\x3F\x80\0\0", 4));
    EXPECT_EQ(written([](File& f) { f.writeU64(0x0102030405060708ull); }),
              "\x01\x02\x03\x04\x05\x06\x07\x08");
    EXPECT_EQ(written([](File& f) { f.writeString(u"A\u3042"); }),
              std::string("\0\0\0\2\0A\x30\x42", 8));
    EXPECT_EQ(written([](File& f) { f.writeString(u""); }), std::string(4, '\0'));
}

// The 28 bytes hold an I32, an F32, a U64 and two strings, one of count 2 with "xy" and one of
// count 0. Each read resumes where the previous one stopped.
TEST_F(FileTest, ValuesReadBackAsWritten) {
    ReportCapture capture;
    File file;
    openWith(file, std::string("\xFF\xFF\xFF\xFE\x3F\x80\0\0\x01\x02\x03\x04\x05\x06\x07\x08"
                               "\0\0\0\2\0x\0y\0\0\0\0",
                               28));
    EXPECT_EQ(file.readI32(), -2);
    EXPECT_EQ(file.readF32(), 1.0f);
    EXPECT_EQ(file.readU64(), 0x0102030405060708ull);
    // Filled with other text first, so the checks show that readString writes its own terminator.
    char16_t text[8] = u"garbage";
    EXPECT_EQ(file.readString(text, 8), 2u);
    EXPECT_EQ(std::u16string(text), u"xy");
    // A zero count still writes the terminator, emptying the buffer that held "xy".
    EXPECT_EQ(file.readString(text, 8), 0u);
    EXPECT_EQ(std::u16string(text), u"");
    // None of these reads may report anything.
    EXPECT_TRUE(capture.entries().empty());
}

// Each operation that runs short is a fatal report tagged with its own name, after a message
// that names the file, where the failed read began and how many bytes it wanted.
TEST_F(FileTest, ShortReadsAreFatalUnderTheOperationsTagAfterNamingTheFile) {
    // tag is the operation expected in both reports, offset is where the failing read started, and
    // wanted is how many bytes it asked for.
    struct Case {
        const char* tag;
        std::string bytes;
        std::function<void(File&)> read;
        int offset;
        int wanted;
    };
    char16_t text[16];
    // The string cases show the layering. A count cut short fails inside readU32 under that tag. A
    // count of 3 that the 4 remaining bytes cannot hold fails under readString, wanting 6 bytes at
    // offset 4. readU32As reports under the tag it is given.
    const Case cases[] = {
        {"File::read", "abc",
         [](File& f) {
             char bytes[4];
             f.read(bytes, 4);
         },
         0, 4},
        {"File::read", "abcde",
         [](File& f) {
             char bytes[4];
             // The read of 2 succeeds, so the failing read starts at offset 2 with only 3 bytes
             // left.
             f.read(bytes, 2);
             f.read(bytes, 4);
         },
         2, 4},
        {"File::readU32", "abc", [](File& f) { f.readU32(); }, 0, 4},
        {"File::readI32", "abc", [](File& f) { f.readI32(); }, 0, 4},
        {"File::readF32", "abcdef",
         [](File& f) {
             // The first F32 takes 4 of the 6 bytes; the second finds 2 and fails at offset 4.
             f.readF32();
             f.readF32();
         },
         4, 4},
        {"File::readU64", "abcdefg", [](File& f) { f.readU64(); }, 0, 8},
        {"File::readU32", std::string("\0\0", 2), [&](File& f) { f.readString(text, 16); }, 0, 4},
        {"File::readString", std::string("\0\0\0\3\0a\0b", 8),
         [&](File& f) { f.readString(text, 16); }, 4, 6},
        // The count from the file does not fit the destination: nothing is read past it.
        {"File::readString", std::string("\0\0\0\x10", 4) + std::string(32, 'a'),
         [&](File& f) { f.readString(text, 16); }, 4, 32},
        {"File::readU32", std::string("\0\0", 2), [&](File& f) { f.readString2(text, 16); }, 0, 4},
        {"File::readString2", std::string("\0\0\0\3\0a\0b", 8),
         [&](File& f) { f.readString2(text, 16); }, 4, 6},
        {"File::readFix", "abc", [](File& f) { f.readU32As("File::readFix"); }, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        File file;
        openWith(file, c.bytes);
        ReportCapture capture;
        // Under the default capture, a fatal report throws FatalReport, which ends the lambda at
        // the failing read.
        EXPECT_THROW(c.read(file), FatalReport);
        // Exactly two entries: a message with the details, then the error carrying the operation's
        // tag and a fixed text.
        ASSERT_EQ(capture.entries().size(), 2u);
        EXPECT_EQ(capture.entries()[0].level, PEL_REPORT_MESSAGE);
        // The size given is that of the whole file, not of what remained; for example, reading 4
        // bytes of "abc" at 0 reports a file of 3 bytes.
        EXPECT_EQ(capture.entries()[0].text,
                  u"Message: [" + widen(c.tag) + u"] \"" + path("in.bin") + u"\": reading " +
                      widen(std::to_string(c.wanted)) + u" bytes at offset " +
                      widen(std::to_string(c.offset)) + u" failed (file of " +
                      widen(std::to_string(c.bytes.size())) + u" bytes)");
        EXPECT_EQ(capture.entries()[1].level, PEL_REPORT_ERROR);
        EXPECT_EQ(capture.entries()[1].text,
                  u"Error: [" + widen(c.tag) + u"] ファイル操作でエラーが発生しました。");
    }
}

// A count of 4 against a capacity of 4 leaves no room for the terminator. readString returns 0,
// writes the terminator over text[0], so "xyz" is gone, and still makes both reports.
TEST_F(FileTest, OversizedStringCountLeavesTheDestinationEmpty) {
    ReportCapture capture(ReportCapture::Fatal::Return);
    File file;
    openWith(file, std::string("\0\0\0\4\0a\0b\0c\0d", 12));
    char16_t text[4] = u"xyz";
    EXPECT_EQ(file.readString(text, 4), 0u);
    EXPECT_EQ(text[0], 0);
    ASSERT_EQ(capture.entries().size(), 2u);
}

// readString2 tells a count that does not fit from a failed read.
TEST_F(FileTest, ReadString2TakesUpToOneUnitLessThanItsCapacity) {
    ReportCapture capture(ReportCapture::Fatal::Return);
    char16_t text[33];
    const std::string units(64, 'a');  // 32 units of U+6161
    File file;
    // A count of 32 (0x20) fits the 33-unit buffer with its terminator, while a count of 33 (0x21)
    // needs 34. Each pair of 'a' bytes reads as the unit 0x6161.
    openWith(file,
             std::string("\0\0\0\x20", 4) + units + std::string("\0\0\0\x21", 4) + units + "aa");
    // All 32 units are read and terminated with no report.
    EXPECT_EQ(file.readString2(text, 33), 32);
    EXPECT_EQ(std::u16string(text), std::u16string(32, u'\x6161'));
    EXPECT_TRUE(capture.entries().empty());
    // -1 marks the count that does not fit. Unlike readString's failure, this leaves a single
    // error entry with its own text instead of the message-and-error pair.
    EXPECT_EQ(file.readString2(text, 33), -1);
    EXPECT_EQ(text[0], 0);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].level, PEL_REPORT_ERROR);
    EXPECT_EQ(capture.entries()[0].text, u"Error: [File::readString2] 文字列が長すぎます。");
}

// Opening a missing file for reading throws after one error quoting the path, and leaves the File
// closed.
TEST_F(FileTest, MissingFileNamesThePath) {
    ReportCapture capture;
    File file;
    const std::u16string missing = path("missing.bin");
    EXPECT_THROW(file.create(missing.c_str(), PEL_FILE_MODE_READ, 0), FatalReport);
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_EQ(capture.entries()[0].text,
              u"Error: [File::create] \"" + missing + u"\"を開けません。");
    EXPECT_FALSE(file.isOpen());
}

// A framework path is reported as the file on disk it names, never in its "//<...>" form; a
// drive root names no file on disk and stays as written.
TEST_F(FileTest, MissingFileUnderAFrameworkRootNamesItsPathOnDisk) {
    const struct {
        const char16_t* path;
        std::u16string reported;
    } cases[] = {
        {u"//<tmp>/tessera-never-written.rep",
         widen(platform::os::temporaryFolder()) + u"/tessera-never-written.rep"},
        {u"//C:/save/never.rep", u"//C:/save/never.rep"},
    };
    for (const auto& c : cases) {
        ReportCapture capture;
        File file;
        EXPECT_THROW(file.create(c.path, PEL_FILE_MODE_READ, 0), FatalReport);
        ASSERT_EQ(capture.entries().size(), 1u);
        EXPECT_EQ(capture.entries()[0].text,
                  u"Error: [File::create] \"" + c.reported + u"\"を開けません。");
    }
}

// getSize gives the byte count of the opened file, 5 for "12345".
TEST_F(FileTest, SizeOfAnOpenFile) {
    File file;
    openWith(file, "12345");
    EXPECT_EQ(file.getSize(), 5u);
}

}  // namespace
}  // namespace tessera::test
