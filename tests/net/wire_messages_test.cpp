// The set-up messages: little-endian layouts, and readers that take exactly their size.
#include "net/wire_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each field is a 32-bit little-endian word, so 0x11223344 is written 44 33 22 11, and the kind
// fills the first four bytes.
TEST(NetWireMessages, LayoutsAreLittleEndianWords) {
    const auto hello = netEncodeHello({kNetHelloSpectator, 0x11223344, 7});
    EXPECT_EQ(std::vector<uint8_t>(hello.begin(), hello.end()),
              (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11, 7, 0, 0, 0}));
    const auto accept = netEncodeWord(uint32_t(kNetAccept));
    EXPECT_EQ(std::vector<uint8_t>(accept.begin(), accept.end()),
              (std::vector<uint8_t>{0xFD, 0xFF, 0xFF, 0xFF}));
    // Four fields give 16 bytes, each value in the low byte of its word.
    const auto description = netEncodeDescription({0x5EA1, 3, 2, 1});
    EXPECT_EQ(std::vector<uint8_t>(description.begin(), description.end()),
              (std::vector<uint8_t>{0xA1, 0x5E, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}));
    // Two groups of four words give 32 bytes. Byte 4 is the first group's 1 and byte 8 the low
    // byte of -1. The second group starts at byte 16, so byte 20 holds its 2 and byte 28 holds its
    // 9.
    const auto info = netEncodeConnectInfo({{0, 1, -1, 0}, {0, 2, 0, 9}});
    EXPECT_EQ(info[4], 1);
    EXPECT_EQ(info[8], 0xFF);
    EXPECT_EQ(info[20], 2);
    EXPECT_EQ(info[28], 9);
}

TEST(NetWireMessages, ReadersRoundTripAndRefuseOtherSizes) {
    const auto hello = netEncodeHello({kNetHelloPunch, 0, 0});
    ASSERT_TRUE(netDecodeHello(hello.data(), 12));
    EXPECT_EQ(netDecodeHello(hello.data(), 12)->kind, kNetHelloPunch);
    const auto answer = netEncodeVersionAnswer({9, 10});
    EXPECT_EQ(netDecodeVersionAnswer(answer.data(), 8)->gameVersion, 10u);
    const auto info = netEncodeConnectInfo({{0, 1, 0, 0}, {0, 4, 0, 0}});
    // The first group decodes as connect and the second as latency, so connect[1] is 1 and
    // latency[1] is 4.
    EXPECT_EQ(netDecodeConnectInfo(info.data(), 32)->connect[1], 1);
    EXPECT_EQ(netDecodeConnectInfo(info.data(), 32)->latency[1], 4u);

    const uint8_t bytes[40] = {};
    // Each reader's exact size appears with its neighbours, plus 0 and 40. Only hello at 12, word
    // at 4, description at 16, version answer at 8 and connect info at 32 succeed. The zeroed
    // 40-byte buffer covers the largest size.
    for (uint32_t size : {0u, 3u, 4u, 5u, 8u, 11u, 12u, 13u, 16u, 17u, 31u, 32u, 33u, 40u}) {
        EXPECT_EQ(netDecodeHello(bytes, size).has_value(), size == 12) << size;
        EXPECT_EQ(netDecodeWord(bytes, size).has_value(), size == 4) << size;
        EXPECT_EQ(netDecodeDescription(bytes, size).has_value(), size == 16) << size;
        EXPECT_EQ(netDecodeVersionAnswer(bytes, size).has_value(), size == 8) << size;
        EXPECT_EQ(netDecodeConnectInfo(bytes, size).has_value(), size == 32) << size;
    }
}

}  // namespace
