// The parts every session kind shares: error texts, the player table, input sources over a
// received word.
#include <gtest/gtest.h>

#include <string>

#include "net/latency.h"
#include "net/net_error.h"
#include "net/net_input_source.h"
#include "net/net_player_table.h"

namespace {

// Codes 0 to 9 each map to their own text, and 0 maps to the empty string; code 10 and the largest
// uint32 share one text, which is the text any code without its own entry gets.
TEST(NetErrorText, EveryCodeHasItsTextAndUnknownCodesTheGeneralOne) {
    const struct {
        uint32_t code;
        std::u16string text;
    } cases[] = {
        {0, u""},
        {1, u"ユーザーからキャンセルされました"},
        {2, u"ソケットの作成に失敗しました"},
        {3, u"対戦相手の待ち受けに失敗しました"},
        {4, u"対戦相手への接続に失敗しました"},
        {5, u"ネットワークが切断されました"},
        {6, u"メモリ不足です"},
        {7, u"不正な接続です"},
        {8, u"バージョンが違います"},
        {9, u"プロトコルが異常です"},
        {10, u"エラーが発生しました"},
        {0xFFFFFFFF, u"エラーが発生しました"},
    };
    for (const auto& c : cases) EXPECT_EQ(netErrorText(c.code), c.text) << c.code;
}

// table{} zero-fills every slot, so slot 2 reads as zero even though it lies inside the array.
// Indices from 4 up and negative ones, INT32_MIN included, answer a record whose id, name, connect
// and latency are all zero.
TEST(NetPlayerTable, IndicesOutsideTheTableAnswerTheZeroRecord) {
    NetPlayerTable table{};
    table.count = 2;
    table.players[0] = {11, u"host", 0, 0};
    table.players[1] = {22, u"guest", 1, 3};
    EXPECT_EQ(table.record(1).id, 22u);
    EXPECT_EQ(std::u16string(table.record(1).name), u"guest");
    EXPECT_EQ(table.record(1).connect, 1);
    EXPECT_EQ(table.record(2).id, 0u);  // past the count, inside the table: zeroed
    for (int32_t index : {4, 5, 1000, -1, INT32_MIN}) {
        const NetPlayerRecord& record = table.record(index);
        EXPECT_EQ(record.id, 0u) << index;
        EXPECT_EQ(record.name[0], 0) << index;
        EXPECT_EQ(record.connect, 0) << index;
        EXPECT_EQ(record.latency, 0u) << index;
    }
    // With these records, inputDelay() comes out as 3, which is the guest's latency field.
    EXPECT_EQ(table.inputDelay(), 3u);
}

TEST(NetInputSource, SixteenButtonsFollowTheWord) {
    // 0x8001 sets bits 0 and 15, so buttons 0 and 15 read 1.0 and every other button reads 0.0.
    std::atomic<uint32_t> word = 0x8001;
    const NetInputSource source = netInputSourceOverWord(&word);
    source.beginFrame(source.user);
    EXPECT_EQ(source.buttonCount(source.user), 16u);
    EXPECT_EQ(source.buttonFlags(source.user, 0), 0u);
    EXPECT_EQ(source.value(source.user, 0), 1.0f);
    EXPECT_EQ(source.value(source.user, 1), 0.0f);
    EXPECT_EQ(source.value(source.user, 15), 1.0f);
    word = 0x10002;  // the source follows the newest word; bit 16 is no button
    // value() reads the word on each call, so the change shows without another beginFrame.
    EXPECT_EQ(source.value(source.user, 0), 0.0f);
    EXPECT_EQ(source.value(source.user, 1), 1.0f);
    EXPECT_EQ(source.value(source.user, 16), 0.0f);
}

// A sample is the echo's distance in ticks, halved and rounded up: 1 gives 1, 2 gives 1, 3 gives
// 2, 6 gives 3. A sum of kNetLatencySamples equal samples gives that same sample back as frames.
TEST(NetLatency, EchoesOneOrTwoTicksBehindAreOneFrameThreeOrFourTwo) {
    const struct {
        uint32_t behind, frames;
    } cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}, {6, 3}};
    for (const auto& c : cases) {
        const uint32_t sample = netLatencySample(1000 + c.behind, 1000);
        EXPECT_EQ(sample, c.frames) << c.behind;
        EXPECT_EQ(netLatencyFrames(uint64_t(sample) * kNetLatencySamples), c.frames) << c.behind;
    }
    EXPECT_EQ(netLatencySample(5, 0xFFFFFFFE), 4u);  // the counter wrapped: 7 ticks, 4 frames
    // The mean rounds to nearest: 150 samples of 1 and 150 of 2 give 1.5, so 2.
    EXPECT_EQ(netLatencyFrames(150 * 1 + 150 * 2), 2u);
    // 449 over 300 samples is just under 1.5, so the mean rounds down to 1.
    EXPECT_EQ(netLatencyFrames(149 * 2 + 151 * 1), 1u);
}

}  // namespace
