// The lock-step states of host and participant, driven tick by tick without a thread; the test
// plays the other side on a real loopback session.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "net/net_error.h"
#include "tests/framework/support/report_capture.h"
#include "tests/net/support/play_bench.h"

namespace tessera::test {
namespace {

// Encodes an input message of word, frame number and lead, with lead zero by default, and copies
// it into Bytes so it can go out as an unreliable block of kNetInputSize bytes.
Bytes inputBlock(uint32_t word, uint32_t frameNo, uint32_t lead = 0) {
    const auto bytes = netEncodeInput({word, frameNo, lead});
    return Bytes(bytes.begin(), bytes.end());
}

// Builds an encoded bundle whose only nonzero field is player 0's word, so each bundle sent in a
// loop carries its own index.
Bytes bundleMessage(uint32_t word) {
    NetBundle bundle{};
    bundle.input[0] = word;
    const auto bytes = netEncodeBundle(bundle);
    return Bytes(bytes.begin(), bytes.end());
}

// The client's messages from the host, bundles decoded apart.
struct HostOutput {
    // The first byte of every message drained, in arrival order. Only messages that decode as
    // bundles also land in bundles, so stall, resume and reset codes appear in codes alone.
    std::vector<uint8_t> codes;
    std::vector<NetBundle> bundles;
};

// Drains the client's reliable messages, passing kNetKeepAliveToPeer to takeMessages, and sorts
// them into codes and decoded bundles.
HostOutput takeHostOutput(PEL_UDP* client) {
    HostOutput out;
    for (const Bytes& m : takeMessages(client, kNetKeepAliveToPeer)) {
        out.codes.push_back(m[0]);
        if (auto bundle = netDecodeBundle(m.data(), uint32_t(m.size())))
            out.bundles.push_back(*bundle);
    }
    return out;
}

bool contains(const std::vector<uint8_t>& codes, uint8_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Starts a round on the host and lets its client answer ready: the host is in play.
void playHostRound(HostBench& b) {
    b.data->flags |= kNetFlagStartRequest;
    b.tick();
    const std::vector<Bytes> start = takeMessages(b.pair.client, kNetKeepAliveToPeer);
    // Exactly one message, the round start, must come before the client answers ready.
    ASSERT_EQ(start.size(), 1u);
    ASSERT_TRUE(netDecodeRoundStart(start[0].data(), uint32_t(start[0].size())));
    ASSERT_TRUE(sendMessage(b.pair.client, {kNetReady}));
    b.pair.pump();
    // The client's ready is already pumped when the host's game asks for ready, so two ticks bring
    // the host to play with the running flag set.
    b.data->flags |= kNetFlagReadyRequest;
    b.tick(2);
    ASSERT_NE(b.data->flags & kNetFlagRunning, 0u);
    ASSERT_EQ(b.data->state, NetPlayState::Play);
}

// The host's next bundle as the client receives it.
std::optional<NetBundle> nextBundle(HostBench& b) {
    // Gives the host up to four ticks to emit a bundle and returns the first one seen. Any other
    // message drained on the way is dropped, so callers that check codes must take them
    // themselves.
    for (int i = 0; i < 4; ++i) {
        b.tick();
        HostOutput out = takeHostOutput(b.pair.client);
        if (!out.bundles.empty()) return out.bundles.front();
    }
    return std::nullopt;
}

TEST(HostStates, TheHostsOwnWordIsZeroForTheDelaysFirstBundles) {
    HostBench b(3);
    playHostRound(b);
    std::vector<uint32_t> own;
    // Collects the host's own word, slot 0, for at most 12 ticks and stops once six bundles are in
    // hand.
    for (int i = 0; i < 12 && own.size() < 6; ++i) {
        b.tick();
        for (const NetBundle& bundle : takeHostOutput(b.pair.client).bundles)
            own.push_back(bundle.input[0]);
    }
    // With a delay of 3, the first three bundles carry 0 for the host, and its own kAllButtons
    // word appears from the fourth on.
    EXPECT_EQ(own, (std::vector<uint32_t>{0, 0, 0, kAllButtons, kAllButtons, kAllButtons}));
    EXPECT_EQ(b.data->bundles.size(), 6u) << "the host queues every bundle for its own game";
}

TEST(HostStates, InputsBetweenBundlesMergeAndOlderFrameNumbersAreIgnored) {
    HostBench b(0);
    playHostRound(b);
    // Takes one bundle first, so the inputs of the first step start a fresh merge.
    ASSERT_TRUE(nextBundle(b));
    // Frame numbers compare modulo 2^32. From 0xFFFFFFF0 to 5 is 21 steps forward across the wrap,
    // so 5 counts as newer. 0xFFFFFFEF lies 22 steps behind 5, so it is dropped and word 64 goes
    // out again.
    const struct {
        std::vector<std::pair<uint32_t, uint32_t>> inputs;  // word, frame number
        uint32_t word, frameNo;
    } steps[] = {
        {{{1, 10}, {2, 11}}, 3, 11},           // the first replaces, the second is ORed
        {{{4, 12}}, 4, 12},                    // after a bundle the next one replaces again
        {{{8, 5}}, 4, 12},                     // older: ignored, the stored word goes out again
        {{{16, 0x80000000}}, 16, 0x80000000},  // 2^31 ahead or more: newer
        {{{32, 0xFFFFFFF0}}, 32, 0xFFFFFFF0},
        {{{64, 5}}, 64, 5},            // past the wrap: newer
        {{{128, 0xFFFFFFEF}}, 64, 5},  // before the wrap again: older
    };
    for (const auto& step : steps) {
        for (const auto& [word, frameNo] : step.inputs) {
            // Each input is pumped at once, so the host receives all inputs of a step, in order,
            // before the tick that builds the next bundle.
            ASSERT_EQ(pelUdpSend(b.pair.client, nullptr, 0, inputBlock(word, frameNo).data(),
                                 kNetInputSize),
                      PEL_OK);
            b.pair.pump();
        }
        // The bundles of the next host ticks carry the merged word.
        std::optional<NetBundle> bundle = nextBundle(b);
        ASSERT_TRUE(bundle);
        // Slot 1 holds the client's word and frame number as the host merged them.
        EXPECT_EQ(bundle->input[1], step.word) << step.word;
        EXPECT_EQ(bundle->frameNo[1], step.frameNo) << step.word;
    }
}

TEST(HostStates, RoundResetWaitsForTheParticipantsAcknowledgement) {
    HostBench b(0);
    playHostRound(b);
    b.data->flags |= kNetFlagResetRequest;
    // The size of the host's own queue, kept so the check below can show that nothing is added for
    // its game while the reset waits.
    const uint32_t queued = b.data->bundles.size();
    b.tick(10);
    HostOutput out = takeHostOutput(b.pair.client);
    // Ten ticks without the acknowledgement: no round reset is sent yet.
    EXPECT_FALSE(contains(out.codes, kNetRoundReset));
    EXPECT_FALSE(out.bundles.empty()) << "bundles still go to the participant";
    EXPECT_EQ(b.data->bundles.size(), queued) << "but not to the host's own game";
    // Once the acknowledgement is pumped, two ticks are enough for the host to send the reset and
    // return to Start.
    ASSERT_TRUE(sendMessage(b.pair.client, {kNetResetAcknowledged}));
    b.pair.pump();
    b.tick(2);
    out = takeHostOutput(b.pair.client);
    EXPECT_TRUE(contains(out.codes, kNetRoundReset));
    EXPECT_EQ(b.data->state, NetPlayState::Start);
    // Of the three flags, only ResetDone stays set. Running and started are cleared by the reset.
    EXPECT_EQ(b.data->flags & (kNetFlagResetDone | kNetFlagRunning | kNetFlagStarted),
              kNetFlagResetDone);
}

// After the last reset a participant closes its session at once; the host's game may still be
// leaving resetRound. Its leaving fails the session only when the game starts another round.
TEST(HostStates, AClientLeavingBetweenRoundsFailsOnlyTheNextStart) {
    HostBench b(0);
    // Captures the reports raised during the test; clientErrors counts the entries whose text
    // holds the client error message.
    const ReportCapture reports(ReportCapture::Fatal::Return);
    const auto clientErrors = [] {
        return std::count_if(ReportCapture::entries().begin(), ReportCapture::entries().end(),
                             [](const ReportCapture::Entry& entry) {
                                 return entry.text.find(u"クライアント1エラー") !=
                                        std::u16string::npos;
                             });
    };
    playHostRound(b);
    b.data->flags |= kNetFlagResetRequest;
    ASSERT_TRUE(sendMessage(b.pair.client, {kNetResetAcknowledged}));
    b.pair.pump();
    b.tick(2);
    ASSERT_NE(b.data->flags & kNetFlagResetDone, 0u);
    // std::exchange leaves the pair's client pointer null, so nothing later uses the closed
    // session.
    pelUdpClose(std::exchange(b.pair.client, nullptr));
    // Ticks until the host records the client's loss. The bound of 100 turns a missed detection
    // into a failed assertion instead of a hang.
    for (int i = 0; i < 100 && b.data->clients[0].error == 0; ++i) b.tick();
    ASSERT_EQ(b.data->clients[0].error, kNetDisconnected);
    b.tick(5);
    // No round is running, so the client's disconnect does not yet become the session's error.
    EXPECT_EQ(b.data->error, kNetOk) << "between rounds";
    EXPECT_EQ(clientErrors(), 0) << "a clean leave is no error";
    // Only a new start turns the recorded disconnect into the session's error, and it is reported
    // once.
    b.data->flags |= kNetFlagStartRequest;
    b.tick(3);
    EXPECT_EQ(b.data->error, kNetDisconnected);
    EXPECT_EQ(clientErrors(), 1);
}

TEST(HostStates, AStallLastsTheCountdownAfterEveryoneDrained) {
    HostBench b(0);
    playHostRound(b);
    // Emptying the host's own queue leaves the client's too-far-ahead message as the only cause of
    // the stall.
    b.data->bundles.clear();  // the host's own game keeps up
    ASSERT_TRUE(sendMessage(b.pair.client, {kNetTooFarAhead}));
    b.pair.pump();
    // waitedFor87 bounds the wait for the stall-wait code at 20 ticks. codes gathers every code
    // seen meanwhile, so both stall and stall wait can be checked after the loop.
    int waitedFor87 = 0;
    std::vector<uint8_t> codes;
    while (!contains(codes, kNetStallWait) && waitedFor87++ < 20) {
        b.tick();
        for (uint8_t code : takeHostOutput(b.pair.client).codes) codes.push_back(code);
    }
    ASSERT_TRUE(contains(codes, kNetStall));
    ASSERT_TRUE(contains(codes, kNetStallWait));
    // Not drained yet: the countdown does not run.
    b.tick(300);
    EXPECT_FALSE(contains(takeHostOutput(b.pair.client).codes, kNetResume));
    ASSERT_TRUE(sendMessage(b.pair.client, {kNetDrained}));
    b.pair.pump();
    // Counts ticks from the drained message until the resume, with no bundle allowed before it.
    // The count must lie between kNetStallTicks and three more, which leaves room for the ticks
    // the host needs to read the message.
    int ticks = 0;
    HostOutput out;
    for (; ticks < 400 && !contains(out.codes, kNetResume); ++ticks) {
        b.tick();
        out = takeHostOutput(b.pair.client);
        if (!contains(out.codes, kNetResume)) {
            EXPECT_TRUE(out.bundles.empty()) << ticks;
        }
    }
    EXPECT_GE(ticks, int(kNetStallTicks));
    EXPECT_LE(ticks, int(kNetStallTicks) + 3);
    // Both stall flags are cleared together with the resume.
    EXPECT_EQ(b.data->flags & (kNetFlagStalled | kNetFlagStallWait), 0u);
    EXPECT_TRUE(nextBundle(b)) << "bundles flow again";
}

TEST(HostStates, AMessageOutOfTurnIsTheClientsProtocolErrorAndTheSessionsError5) {
    const struct {
        const char* name;
        int setup;  // 0 before the start, 1 after the start, 2 in play
        Bytes message;
        uint32_t clientError;
    } cases[] = {
        {"ready before the start", 0, {kNetReady}, kNetProtocolError},
        {"a second ready", 1, {kNetReady}, kNetProtocolError},
        {"a long message while waiting for ready", 1, {kNetReady, 0}, kNetDisconnected},
        {"an unknown code in play", 2, {99}, kNetProtocolError},
        {"a drained of two bytes in play", 2, {kNetDrained, 0}, kNetProtocolError},
    };
    for (const auto& c : cases) {
        HostBench b(0);
        // Setup 1 only sends the round start. For the second-ready case the first ready is sent
        // here, so the case's message is the second one. The long-message case gets no ready
        // first.
        if (c.setup == 1) {
            b.data->flags |= kNetFlagStartRequest;
            b.tick();
            if (c.message == Bytes{kNetReady}) {
                ASSERT_TRUE(sendMessage(b.pair.client, {kNetReady}));
            }
        }
        if (c.setup == 2) playHostRound(b);
        ASSERT_TRUE(sendMessage(b.pair.client, c.message)) << c.name;
        b.pair.pump();
        b.tick(2);
        EXPECT_EQ(b.data->clients[0].error, c.clientError) << c.name;
        // Whatever the client's own error, the session's error is kNetDisconnected in every case.
        EXPECT_EQ(b.data->error, kNetDisconnected) << c.name;
    }
}

// Starts a round on the participant as its host would: it is in play.
void playParticipantRound(ParticipantBench& b) {
    // The four bytes after the code are the seed, read little-endian: 1, 2, 3, 4 gives 0x04030201.
    ASSERT_TRUE(sendMessage(b.pair.peer, {kNetRoundStart, 1, 2, 3, 4}));
    b.pair.pump();
    b.data->flags |= kNetFlagReadyRequest;
    b.tick();
    ASSERT_EQ(b.data->seed, 0x04030201u);
    const std::vector<Bytes> ready = takeMessages(b.pair.peer, kNetKeepAliveToHost);
    // The participant's ready is the only message it sends on that tick.
    ASSERT_EQ(ready, std::vector<Bytes>{{kNetReady}});
    ASSERT_TRUE(sendMessage(b.pair.peer, {kNetGo}));
    b.pair.pump();
    b.tick();
    ASSERT_EQ(b.data->state, NetPlayState::Play);
}

// Drains the unreliable blocks that reached the host side and keeps only those that decode as
// input messages.
std::vector<NetInputMessage> takeInputs(PEL_UDP* peer) {
    std::vector<NetInputMessage> inputs;
    for (const Bytes& block : takeBlocks(peer))
        if (auto input = netDecodeInput(block.data(), uint32_t(block.size())))
            inputs.push_back(*input);
    return inputs;
}

TEST(ParticipantStates, ItsOwnInputWaitsTwiceTheDelayLessItsLatencyInTicks) {
    ParticipantBench b(1, 3);  // delay 3
    playParticipantRound(b);
    std::vector<NetInputMessage> inputs;
    // Inputs are taken before each of the seven ticks, which collects at least six.
    for (int i = 0; i < 7; ++i) {
        for (const NetInputMessage& input : takeInputs(b.pair.peer)) inputs.push_back(input);
        b.tick();
    }
    ASSERT_GE(inputs.size(), 6u);
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The first four inputs carry 0, then the participant's own kAllButtons word follows, and
        // frame numbers rise by one each time.
        EXPECT_EQ(inputs[i].word, i < 4 ? 0u : kAllButtons) << i;
        if (i > 0) {
            EXPECT_EQ(inputs[i].frameNo, inputs[i - 1].frameNo + 1) << i;
        }
    }
}

TEST(ParticipantStates, SixtyOneBundlesBehindAsksForAStallOnceAndHoldsItsInputs) {
    ParticipantBench b(0, 0);
    playParticipantRound(b);
    // All 61 bundles are sent before any tick, and the game takes none of them, so the
    // participant's queue stays at 61.
    for (int i = 0; i < 61; ++i) ASSERT_TRUE(sendMessage(b.pair.peer, bundleMessage(i)));
    int tooFarAhead = 0;
    size_t inputsAfter = 0;
    for (int i = 0; i < 40; ++i) {
        b.pair.pump();
        b.tick();
        const std::vector<Bytes> messages = takeMessages(b.pair.peer, kNetKeepAliveToHost);
        const std::vector<NetInputMessage> inputs = takeInputs(b.pair.peer);
        // Inputs are counted only from the tick after the first too-far-ahead message, so
        // inputsAfter shows whether the participant held its inputs during the stall.
        if (tooFarAhead > 0) inputsAfter += inputs.size();
        for (const Bytes& m : messages) tooFarAhead += m == Bytes{kNetTooFarAhead};
    }
    EXPECT_EQ(b.data->bundles.size(), 61u);
    // Over 40 ticks, the request for a stall goes out exactly once.
    EXPECT_EQ(tooFarAhead, 1);
    EXPECT_EQ(inputsAfter, 0u);
    // The queue is emptied before the resume, as a game that has caught up would have done.
    b.data->bundles.clear();  // the game catches up
    ASSERT_TRUE(sendMessage(b.pair.peer, {kNetResume}));
    b.pair.pump();
    b.tick(3);
    EXPECT_EQ(b.data->flags & kNetFlagTooFarAhead, 0u);
    EXPECT_FALSE(takeInputs(b.pair.peer).empty()) << "inputs flow again after the resume";
}

TEST(ParticipantStates, MessagesOutOfTurnEndTheSession) {
    const struct {
        const char* name;
        int setup;  // 0 before the start, 1 waiting for ready, 2 ready, 3 in play
        Bytes message;
        uint32_t error;
    } cases[] = {
        {"go before the start", 0, {kNetGo}, kNetProtocolError},
        {"a start of six bytes", 0, {kNetRoundStart, 0, 0, 0, 0, 0}, kNetDisconnected},
        {"a stall before ready", 1, {kNetStall}, kNetProtocolError},
        {"a start of five bytes before ready", 1, {kNetRoundStart, 0, 0, 0, 0}, kNetProtocolError},
        {"a stall before the go", 2, {kNetStall}, kNetProtocolError},
        {"a reset of two bytes in play", 3, {kNetRoundReset, 0}, kNetProtocolError},
        {"a bundle of 48 bytes in play", 3, Bytes(48, kNetBundleCode), kNetProtocolError},
        {"an unknown code in play", 3, {99}, kNetOk},
    };
    for (const auto& c : cases) {
        ParticipantBench b(0, 0);
        // The setups build on each other: 1 pumps a round start with a zero seed, 2 adds the
        // game's ready, and 3 adds the host's go.
        if (c.setup >= 1) {
            ASSERT_TRUE(sendMessage(b.pair.peer, {kNetRoundStart, 0, 0, 0, 0}));
            b.pair.pump();
            b.tick();
        }
        if (c.setup >= 2) {
            b.data->flags |= kNetFlagReadyRequest;
            b.tick();
        }
        if (c.setup == 3) {
            ASSERT_TRUE(sendMessage(b.pair.peer, {kNetGo}));
            b.pair.pump();
            b.tick();
        }
        // The error must still be clear before the case's message, so the error checked below can
        // come only from that message.
        ASSERT_EQ(b.data->error, kNetOk) << c.name;
        ASSERT_TRUE(sendMessage(b.pair.peer, c.message)) << c.name;
        b.pair.pump();
        b.tick(2);
        // Unlike on the host, an unknown code in play is ignored here and leaves kNetOk.
        EXPECT_EQ(b.data->error, c.error) << c.name;
    }
}

TEST(ParticipantStates, AFullBundleQueueIsError6) {
    ParticipantBench b(0, 0);
    playParticipantRound(b);
    for (uint32_t i = 0; i < 257; ++i) {
        ASSERT_TRUE(sendMessage(b.pair.peer, bundleMessage(i))) << i;
        // Ticks after every 16 messages, so the participant reads them as they arrive. The game
        // takes none, so the queue cannot hold all 257.
        if (i % 16 == 15) b.tick();
    }
    b.tick(10);
    EXPECT_EQ(b.data->error, kNetOutOfMemory);
}

}  // namespace
}  // namespace tessera::test
