/*
 * Tests the Config's lounge pipes, which carry fixed 276-byte records: a 4-byte type followed by a
 * 272-byte payload. The fixture gives the game ends of two pipes to applyStartOptions in lounge
 * mode and keeps the other ends to act as the lobby. Reads take nothing until a whole record has
 * arrived. Writes send a type with a zeroed payload. A closed descriptor turns either call into a
 * FatalReport with an error report. Without lounge mode, both calls return false.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/config/config.h"
#include "platform/os/broken_pipe.h"
#include "tests/framework/support/report_capture.h"

namespace tessera::test {
namespace {

// A pipe pair standing for the lobby program: the game reads `toGame[0]` and writes
// `fromGame[1]`.
class LoungeDataTest : public ::testing::Test {
protected:
    LoungeDataTest() {
        // The pipes must exist before applyStartOptions, since the options carry their descriptor
        // numbers.
        EXPECT_EQ(pipe(toGame_), 0);
        EXPECT_EQ(pipe(fromGame_), 0);
        StartOptions options;
        options.mode = StartMode::Lounge;
        options.inputPipe = static_cast<uint32_t>(toGame_[0]);
        options.outputPipe = static_cast<uint32_t>(fromGame_[1]);
        EXPECT_TRUE(config_.applyStartOptions(options));
    }
    // Tests that close an end set it to -1, so the destructor skips it instead of closing a
    // descriptor number twice.
    ~LoungeDataTest() override {
        for (int fd : {toGame_[0], toGame_[1], fromGame_[0], fromGame_[1]})
            if (fd >= 0) close(fd);
    }

    void send(const std::vector<uint8_t>& bytes) {
        ASSERT_EQ(write(toGame_[1], bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    // The type is copied in host byte order into the first four bytes, and the other 272 bytes
    // hold the fill; for example, type 7 with fill 1 gives 07 00 00 00 on a little-endian host,
    // then 272 ones.
    static std::vector<uint8_t> recordBytes(uint32_t type, uint8_t fill) {
        std::vector<uint8_t> bytes(276, fill);
        std::memcpy(bytes.data(), &type, 4);
        return bytes;
    }

    int toGame_[2] = {-1, -1};
    int fromGame_[2] = {-1, -1};
    Config config_;
};

TEST_F(LoungeDataTest, ReadsOnlyWholeRecords) {
    std::vector<uint8_t> bytes = recordBytes(0x01020304, 0xAB);
    LoungeRecord record;
    EXPECT_FALSE(config_.readLoungeData(&record));
    // All but the last byte, 275 of 276.
    send(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
    EXPECT_FALSE(config_.readLoungeData(&record));  // 275 bytes: nothing is taken
    send({bytes.back()});
    ASSERT_TRUE(config_.readLoungeData(&record));
    EXPECT_EQ(record.type, 0x01020304u);
    EXPECT_EQ(record.payload[0], 0xAB);
    EXPECT_EQ(record.payload[271], 0xAB);
    EXPECT_FALSE(config_.readLoungeData(&record));  // the pipe is empty again
}

TEST_F(LoungeDataTest, TwoRecordsInARow) {
    std::vector<uint8_t> bytes = recordBytes(7, 1);
    const std::vector<uint8_t> second = recordBytes(8, 2);
    bytes.insert(bytes.end(), second.begin(), second.end());
    send(bytes);
    LoungeRecord record;
    ASSERT_TRUE(config_.readLoungeData(&record));
    EXPECT_EQ(record.type, 7u);
    ASSERT_TRUE(config_.readLoungeData(&record));
    EXPECT_EQ(record.type, 8u);
    EXPECT_EQ(record.payload[100], 2);
}

TEST_F(LoungeDataTest, WritesTypeAndZeroPayload) {
    EXPECT_TRUE(config_.writeLoungeData(0x11223344));
    std::vector<uint8_t> got(300);
    // The buffer is larger than a record, so any write longer than 276 bytes would show as a
    // longer read.
    ASSERT_EQ(read(fromGame_[0], got.data(), got.size()), 276);
    got.resize(276);
    std::vector<uint8_t> expected(276, 0);
    // The type goes out least significant byte first: 0x11223344 becomes 44 33 22 11, and the rest
    // is zero.
    expected[0] = 0x44;
    expected[1] = 0x33;
    expected[2] = 0x22;
    expected[3] = 0x11;
    EXPECT_EQ(got, expected);
}

TEST_F(LoungeDataTest, ClosedDescriptorsAreFatal) {
    ReportCapture capture;
    close(toGame_[0]);
    toGame_[0] = -1;
    LoungeRecord record;
    EXPECT_THROW(config_.readLoungeData(&record), FatalReport);
    close(fromGame_[0]);  // the reading end gone: the write fails (SIGPIPE ignored)
    fromGame_[0] = -1;
    platform::os::ignoreBrokenPipeSignal();
    EXPECT_THROW(config_.writeLoungeData(1), FatalReport);
    // Exactly two reports, one from the failed read and then one from the failed write.
    ASSERT_EQ(ReportCapture::entries().size(), 2u);
    EXPECT_EQ(ReportCapture::entries()[0].text,
              u"Error: [Config::readLoungeData] ラウンジとの通信エラー");
    EXPECT_EQ(ReportCapture::entries()[1].text,
              u"Error: [Config::writeLoungeData] ラウンジとの通信エラー");
}

TEST(LoungeData, WithoutLoungeFlagNothingIsRead) {
    Config config;
    StartOptions options;
    options.mode = StartMode::Adjuster;
    // Descriptors 3 and 4 are named, but outside lounge mode loungeFlag stays false and neither
    // call touches them.
    options.inputPipe = 3;
    options.outputPipe = 4;
    ASSERT_TRUE(config.applyStartOptions(options));
    EXPECT_FALSE(config.loungeFlag);
    LoungeRecord record;
    EXPECT_FALSE(config.readLoungeData(&record));
    EXPECT_FALSE(config.writeLoungeData(6));  // nothing to write to
}

}  // namespace
}  // namespace tessera::test
