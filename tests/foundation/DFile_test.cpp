/*
 * Checks DFile, which reads, writes and seeks either a real file or an attached DDataOverride
 * stream, and its views, which open an offset and limit window onto another DFile. A parameterised
 * fixture runs the same view cases over both backends, each holding 200 digits. The remaining
 * tests cover open flags, writes clipped to a view, the path length limit and two threads reading
 * separate views of one file. MemoryStream implements the override interface over a string and
 * counts its flushes.
 */
#include "foundation/DFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/DExceptFile.h"
#include "tests/support/temp_dir.h"

namespace mirel {
namespace {

using tessera::test::readFileBytes;
using tessera::test::TempDir;

// The seek origins come from DDataOverride, so the stream and DFile share the same values.
constexpr int32_t kBegin = DDataOverride::SeekBegin;
constexpr int32_t kCurrent = DDataOverride::SeekCurrent;
constexpr int32_t kEnd = DDataOverride::SeekEnd;

// An in-memory stream with the override interface.
class MemoryStream : public DDataOverride {
public:
    explicit MemoryStream(std::string bytes = {}) : bytes_(std::move(bytes)) {}

    // A write past the end grows the string to position+count, zero-filling any gap left by an
    // earlier seek past the end; the full count is always reported as written.
    int32_t Write(const void* bytes, int32_t count) override {
        if (position_ + count > static_cast<int32_t>(bytes_.size()))
            bytes_.resize(position_ + count);
        std::memcpy(bytes_.data() + position_, bytes, count);
        position_ += count;
        return count;
    }
    int32_t Read(void* buffer, int32_t count) override {
        // Clamps to the bytes left after the position, and to 0 when the position is already past
        // the end, so a read there copies nothing and returns 0.
        const int32_t n =
            std::max(0, std::min(count, static_cast<int32_t>(bytes_.size()) - position_));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    bool Seek(int32_t offset, int32_t whence) override {
        // The target is computed in 64 bits, so position or size plus offset cannot overflow
        // before the negative check; seeking past the end is allowed.
        int64_t target = offset;
        if (whence == SeekCurrent) target += position_;
        if (whence == SeekEnd) target += static_cast<int64_t>(bytes_.size());
        if (target < 0) return false;
        position_ = static_cast<int32_t>(target);
        return true;
    }
    int32_t Tell() override { return position_; }
    int32_t Size() override { return static_cast<int32_t>(bytes_.size()); }
    // Cuts the data at the current position.
    bool Truncate() override {
        bytes_.resize(position_);
        return true;
    }
    bool Flush() override {
        ++flushes;
        return true;
    }

    const std::string& bytes() const { return bytes_; }
    int flushes = 0;

private:
    std::string bytes_;
    int32_t position_ = 0;
};

// Repeats "0123456789", so the byte at offset k is the digit k%10: offset 100 holds '0' and offset
// 145 holds '5'.
std::string Digits(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
    return s;
}

// Creates a fresh MemoryStream in the caller's pointer, so the test can inspect its bytes, and
// returns the same object as the override interface.
rcptr<DDataOverride> MakeStream(rcptr<MemoryStream>& memory, std::string bytes) {
    memory.Create();
    *memory = MemoryStream(std::move(bytes));
    return memory;
}

// Keeps only the bytes actually read; an error result of -1 gives an empty string.
std::string ReadString(DFile& file, uint32_t n) {
    std::string s(n, '\0');
    const int32_t got = file.Read(s.data(), n);
    s.resize(got < 0 ? 0 : got);
    return s;
}

// The same cases run over a real file and over the stream.
class DFileBackends : public testing::TestWithParam<bool> {
protected:
    // A true parameter attaches a MemoryStream and false opens a real file in the temp directory;
    // both hold Digits(200).
    void SetUp() override {
        const std::string content = Digits(200);
        if (GetParam()) {
            ASSERT_TRUE(file.AttachStream(nullptr, MakeStream(memory, content)));
        } else {
            ASSERT_TRUE(file.Open(dir.write("data.bin", content).c_str(), DFile::OpenRead));
        }
    }
    TempDir dir;
    rcptr<MemoryStream> memory;
    DFile file;
};

TEST_P(DFileBackends, ViewArithmetic) {
    DFile view;
    ASSERT_TRUE(view.OpenView(100, 50, file));
    EXPECT_EQ(view.Size(), 50);
    EXPECT_EQ(ReadString(view, 3), "012");  // byte 100 of the file
    // A failed seek still moves: it clamps to the nearest edge of the view, 0 or the limit, as the
    // Tell checks below show.
    EXPECT_FALSE(view.Seek(60, kBegin));
    EXPECT_EQ(view.Tell(), 50);
    char byte;
    EXPECT_EQ(view.Read(&byte, 1), -1);  // at the limit: an error, not the end
    EXPECT_TRUE(view.Seek(-5, kEnd));
    EXPECT_EQ(view.Tell(), 45);
    // From 45 only five bytes remain before the limit of 50, so a 10-byte read returns "56789",
    // file bytes 145 to 149.
    EXPECT_EQ(ReadString(view, 10), "56789");  // cut at the limit
    EXPECT_FALSE(view.Seek(-51, kEnd));
    EXPECT_EQ(view.Tell(), 0);
    EXPECT_FALSE(view.Seek(1, kEnd));
    EXPECT_EQ(view.Tell(), 50);
    EXPECT_TRUE(view.Seek(-20, kCurrent));
    EXPECT_EQ(view.Tell(), 30);
    EXPECT_FALSE(view.Seek(21, kCurrent));
    EXPECT_EQ(view.Tell(), 50);
    EXPECT_FALSE(view.Seek(-51, kCurrent));
    EXPECT_EQ(view.Tell(), 0);
    EXPECT_FALSE(view.Seek(-1, kBegin));
    EXPECT_EQ(view.Tell(), 0);

    // A view of a view: offsets add, limits only narrow.
    DFile inner;
    // Offset 40 of the view is file offset 140; the requested 30 bytes are cut to the 10 the
    // parent has left.
    ASSERT_TRUE(inner.OpenView(40, 30, view));
    EXPECT_EQ(inner.Size(), 10);
    EXPECT_EQ(ReadString(inner, 20), "0123456789");  // bytes 140..149
    DFile unlimited;
    // A limit of -1 sets no limit of its own, so the view still stops at the parent's end: 50 - 45
    // = 5.
    ASSERT_TRUE(unlimited.OpenView(45, -1, view));
    EXPECT_EQ(unlimited.Size(), 5);
    // Starting past the parent's window gives an empty view, never one outside it.
    DFile beyond;
    ASSERT_TRUE(beyond.OpenView(70, 10, view));
    EXPECT_EQ(beyond.Size(), 0);
    EXPECT_EQ(beyond.Read(&byte, 1), -1);
}

TEST_P(DFileBackends, UnlimitedViewSeeksFromTheEndOfTheWholeData) {
    DFile view;
    ASSERT_TRUE(view.OpenView(30, -1, file));
    // An unlimited view from 30 over 200 bytes has size 200 - 30 = 170.
    EXPECT_EQ(view.Size(), 170);
    EXPECT_TRUE(view.Seek(-10, kEnd));
    EXPECT_EQ(view.Tell(), 160);  // 200 - 10 - 30
    EXPECT_EQ(ReadString(view, 20), "0123456789");
    // A zero-length read returns 0 even with a real buffer.
    EXPECT_EQ(view.Read(&view, 0), 0);
    char byte;
    EXPECT_EQ(view.Read(&byte, 1), 0);    // the end of an unlimited file: 0 bytes, no error
    // -180 from the end is 10 bytes before the view's start; the seek fails and clamps to 0.
    EXPECT_FALSE(view.Seek(-180, kEnd));  // before the view's start
    EXPECT_EQ(view.Tell(), 0);
    // Past the end, the failed seek clamps to the view's size of 170.
    EXPECT_FALSE(view.Seek(5, kEnd));
    EXPECT_EQ(view.Tell(), 170);
}

// An empty vector's data is a null pointer: reading or writing nothing through it is a
// transfer of 0 bytes that never hands the pointer on.
TEST_P(DFileBackends, EmptyTransfersWithANullBufferMoveNothing) {
    DFile view;
    ASSERT_TRUE(view.OpenView(10, -1, file));
    EXPECT_EQ(ReadString(view, 3), "012");
    EXPECT_EQ(view.Read(nullptr, 0), 0);
    EXPECT_EQ(view.Write(nullptr, 0), 0);
    // Neither empty transfer moved the position, which is still 3.
    EXPECT_EQ(view.Tell(), 3);
    EXPECT_EQ(ReadString(view, 2), "34");
}

TEST_P(DFileBackends, ViewsInterleaveAndOutliveTheirOrigin) {
    DFile a;
    DFile b;
    ASSERT_TRUE(a.OpenView(0, -1, file));
    // b's window is file bytes 10 to 29, whose digits also start "01".
    ASSERT_TRUE(b.OpenView(10, 20, file));
    // Each view keeps its own position, so alternating reads do not disturb each other.
    EXPECT_EQ(ReadString(a, 2), "01");
    EXPECT_EQ(ReadString(b, 2), "01");
    EXPECT_EQ(ReadString(a, 2), "23");
    EXPECT_EQ(ReadString(b, 2), "23");
    // Closing the origin succeeds once and fails the second time; the views go on reading after
    // it.
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(ReadString(a, 2), "45");
    EXPECT_EQ(ReadString(b, 3), "456");
    DFile c;
    // Assign gives c b's window (size 20), but starts it at position 0 rather than at b's
    // position.
    c.Assign(b);
    EXPECT_EQ(c.Tell(), 0);
    EXPECT_EQ(c.Size(), 20);
}

TEST_P(DFileBackends, ErrorsThrowOnlyWithTheThrowFlag) {
    DFile view;
    // A 10-byte view at 190 ends exactly at the end of the data.
    ASSERT_TRUE(view.OpenView(190, 10, file));
    EXPECT_FALSE(view.GetThrow());
    // SetThrow returns the previous setting, false here.
    EXPECT_FALSE(view.SetThrow(true));
    EXPECT_TRUE(view.GetThrow());
    EXPECT_THROW(view.Seek(-1, kBegin), DExceptFile);
    // Origin 3 is none of begin, current or end.
    EXPECT_THROW(view.Seek(0, 3), DExceptFile);  // unknown origin
    // Seeking exactly to the limit succeeds, but a read there is an error and so throws.
    ASSERT_TRUE(view.Seek(10, kBegin));
    char byte;
    EXPECT_THROW(view.Read(&byte, 1), DExceptFile);
    DFile copy;
    ASSERT_TRUE(copy.OpenView(0, -1, view));
    EXPECT_TRUE(copy.GetThrow());  // views copy the flag
    view.SetThrow(false);
    EXPECT_EQ(view.Read(&byte, 1), -1);
    EXPECT_TRUE(view.Close());
    // Close clears the throw flag, and Tell on a closed file gives -1.
    EXPECT_FALSE(view.GetThrow());
    EXPECT_EQ(view.Tell(), -1);  // closed
}

// The name generator labels the bool parameter, so cases run as .../Stream and .../File.
INSTANTIATE_TEST_SUITE_P(FileAndStream, DFileBackends, testing::Bool(),
                         [](const auto& info) { return info.param ? "Stream" : "File"; });

TEST(DFile, OpenFlags) {
    TempDir dir;
    const std::string path = dir.write("f.bin", "contents");
    DFile file;
    // OpenWrite with OpenNew fails on an existing file; adding OpenCreate and OpenRead opens it
    // truncated to 0.
    EXPECT_FALSE(file.Open(path.c_str(), DFile::OpenWrite | DFile::OpenNew));  // exists
    ASSERT_TRUE(file.Open(path.c_str(),
                          DFile::OpenRead | DFile::OpenWrite | DFile::OpenCreate | DFile::OpenNew));
    EXPECT_EQ(file.Size(), 0);                               // truncated
    EXPECT_FALSE(file.Open(path.c_str(), DFile::OpenRead));  // already open: unchanged
    EXPECT_STREQ(file.GetPath(), path.c_str());
    EXPECT_EQ(file.Write("abc", 3), 3);
    EXPECT_TRUE(file.Seek(1, kBegin));
    // The write left the position at 3; after a seek to 1, a 5-byte read returns the two bytes
    // that remain.
    EXPECT_EQ(ReadString(file, 5), "bc");
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_EQ(readFileBytes(path), "abc");

    // OpenCreate makes a new, empty file.
    ASSERT_TRUE(file.Open(dir.file("new.bin").c_str(), DFile::OpenWrite | DFile::OpenCreate));
    file.Close();
    EXPECT_EQ(readFileBytes(dir.file("new.bin")), "");

    // A failed open never throws and leaves the throw flag cleared.
    file.SetThrow(true);
    EXPECT_FALSE(file.Open(dir.file("missing.bin").c_str(), DFile::OpenRead));
    EXPECT_FALSE(file.GetThrow());
    // A directory path fails to open and leaves the file closed.
    EXPECT_FALSE(file.Open(dir.path().c_str(), DFile::OpenRead));  // a directory
    EXPECT_FALSE(file.IsOpen());
}

TEST(DFile, WritesThroughAViewStayInsideIt) {
    rcptr<MemoryStream> memory;
    DFile file;
    ASSERT_TRUE(file.AttachStream("log", MakeStream(memory, "..........")));
    EXPECT_STREQ(file.GetPath(), "log");
    DFile view;
    ASSERT_TRUE(view.OpenView(4, 3, file));
    // In a 3-byte view at offset 4, a 5-byte write is cut to 3, and a further write at the limit
    // returns -1.
    EXPECT_EQ(view.Write("ABCDE", 5), 3);
    EXPECT_EQ(view.Write("F", 1), -1);
    EXPECT_EQ(memory->bytes(), "....ABC...");
    // Flushing the view reaches the underlying stream, which counts exactly one flush.
    EXPECT_TRUE(view.Flush());
    EXPECT_EQ(memory->flushes, 1);
    DFile unnamed;
    // A second DFile attaches to the same MemoryStream object.
    ASSERT_TRUE(unnamed.AttachStream(nullptr, memory));
    // Without a name, the path reads "(override)".
    EXPECT_STREQ(unnamed.GetPath(), "(override)");
    EXPECT_FALSE(unnamed.AttachStream(nullptr, memory));  // already open
    DFile none;
    // A null stream is refused.
    EXPECT_FALSE(none.AttachStream("x", nullptr));
}

TEST(DFile, LongPathIsCutTo263Characters) {
    DFile file;
    const std::string longName(400, 'n');
    file.SetPath(longName.c_str());
    EXPECT_EQ(std::string(file.GetPath()), longName.substr(0, 263));
}

// Two views of one file read from two threads each see their own sequence of bytes.
TEST(DFile, ViewsReadFromTwoThreads) {
    TempDir dir;
    std::string content;
    // i*7 wraps modulo 256, so the pattern repeats only every 256 offsets.
    for (int i = 0; i < 4096; ++i) content += static_cast<char>(i * 7);
    DFile file;
    ASSERT_TRUE(file.Open(dir.write("data.bin", content).c_str(), DFile::OpenRead));
    std::vector<std::thread> threads;
    int mismatches[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        // Thread t reads half t, the 2048 bytes at t*2048, in 16-byte chunks and counts each short
        // or mismatching chunk; a failed OpenView counts once.
        threads.emplace_back([&, t] {
            DFile view;
            if (!view.OpenView(t * 2048, 2048, file)) {
                ++mismatches[t];
                return;
            }
            for (int i = 0; i < 2048; i += 16) {
                char chunk[16];
                if (view.Read(chunk, 16) != 16 ||
                    std::memcmp(chunk, content.data() + t * 2048 + i, 16) != 0) {
                    ++mismatches[t];
                }
            }
        });
    }
    // Both threads are joined before their counters are read.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
}  // namespace mirel
