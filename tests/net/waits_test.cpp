// The waits of a session (window messages, cancels from the lobby), the relay keep-alive and
// the fatal end.
#include <gtest/gtest.h>

#include <vector>

#include "net/lobby_records.h"
#include "net/net_fatal.h"
#include "net/net_pump.h"
#include "net/relay_link.h"
#include "net/wait_box.h"
#include "platform/net/winsock.h"
#include "platform/os/clock.h"
#include "platform/window/headless_dialog_toolkit.h"
#include "render3d/diagnostics/LExceptGame.h"
#include "tests/framework/support/report_capture.h"
#include "tests/net/support/fake_lobby.h"
#include "tests/net/support/setup_party.h"

namespace tessera::test {
namespace {

// Counts each pumpMessages call and reports a quit once quit is set.
class ScriptedPump final : public NetMessagePump {
public:
    bool pumpMessages() override {
        ++calls;
        return !quit;
    }
    int calls = 0;
    bool quit = false;
};

class RecordingNotice final : public NetWaitNotice {
public:
    // show always succeeds and marks the notice shown; close clears it, so a test can see whether
    // netFatal closed the box.
    bool show(const char16_t*) override { return shown = true; }
    void close() override { shown = false; }
    bool shown = false;
};

// Each wait sleeps on the manual clock: 100 ms for the long pump, 20 ms for the short one, and the
// given 30 ms for the poll, reading 100, 120 and 150.
TEST(NetPumps, WaitsSleepTheirTimeAndStopAtAQuitOrALobbyCancel) {
    platform::os::ManualClock clock;
    FakeLobby lobby;
    ScriptedPump pump;
    NetContext context;
    context.lobby = &lobby.link();
    context.pump = &pump;
    context.clock = &clock;

    EXPECT_TRUE(netPumpMessagesWait(context));
    EXPECT_EQ(clock.milliseconds(), 100u);
    EXPECT_TRUE(netPumpMessagesShort(context));
    EXPECT_EQ(clock.milliseconds(), 120u);
    EXPECT_TRUE(netPollCancel(context, 30));
    EXPECT_EQ(clock.milliseconds(), 150u);

    // One lobby record a call: others are dropped, 9 and 10 cancel.
    lobby.send(kLobbyRecordSpectatorExpected);
    lobby.send(kLobbyRecordCancelSetup);
    lobby.send(kLobbyRecordCancelSession);
    // true means keep going. The first poll takes only the dropped record, the next two each take
    // one cancel, and the empty queue answers true again. Zero-millisecond polls leave the clock
    // at 150.
    EXPECT_TRUE(netPollCancel(context, 0));
    EXPECT_FALSE(netPollCancel(context, 0));
    EXPECT_FALSE(netPollCancel(context, 0));
    EXPECT_TRUE(netPollCancel(context, 0));
    EXPECT_EQ(clock.milliseconds(), 150u);

    pump.quit = true;  // a quit answers at once, without the sleep
    EXPECT_FALSE(netPumpMessagesWait(context));
    EXPECT_FALSE(netPollCancel(context, 100));
    EXPECT_EQ(clock.milliseconds(), 150u);
    // Every call pumps exactly once, zero-wait polls included: three timed calls, four polls, then
    // one wait and one poll after the quit, 9 in all.
    EXPECT_EQ(pump.calls, 9);
}

TEST(NetRelayLink, AKeepAliveGoesToTheRelayEvery8000Ms) {
    namespace net = platform::net;
    startNetModules();
    platform::os::ManualClock clock(12345 * 10000ull);
    const net::Socket relay = net::udpSocket();
    // Non-blocking, so the 100 reads in keepAlives return once the socket is drained instead of
    // blocking.
    net::setNonBlocking(relay, true);
    ASSERT_EQ(net::bindSocket(relay, {net::kLoopback, 0}), 0);
    net::Address relayAddress;
    net::localAddress(relay, relayAddress);
    // Counts the one-byte zero datagrams waiting at the relay and drains everything else it reads.
    const auto keepAlives = [&] {
        int count = 0;
        uint8_t buffer[16];
        net::Address from;
        for (int i = 0; i < 100; ++i) {
            const int n = net::recvFrom(relay, buffer, sizeof buffer, from);
            if (n == 1 && buffer[0] == 0) ++count;
        }
        return count;
    };

    const PEL_UDP_PARAMS params{1023, 256, 256, 600, 11776};
    PEL_UDP* session = nullptr;
    ASSERT_EQ(pelUdpHost(&session, 0, &params), PEL_OK);
    NetRelayLink link;
    link.relay = {net::kLoopback, relayAddress.port, 0};
    netRelayLinkOpen(session, link, clock);
    EXPECT_EQ(keepAlives(), 1);  // the first at once
    const struct {
        uint32_t advanceMs;
        int expected;
    } steps[] = {{7999, 0}, {1, 1}, {4000, 0}, {3999, 0}, {1, 1}, {16000, 1}, {0, 1}, {0, 0}};
    for (const auto& step : steps) {
        clock.advanceMilliseconds(step.advanceMs);
        netRelayPump(link, clock);
        EXPECT_EQ(keepAlives(), step.expected) << step.advanceMs;
    }
    pelUdpClose(session);
    net::closeSocket(relay);

    // A link that was never opened gives false from the pump.
    NetRelayLink empty;
    EXPECT_FALSE(netRelayPump(empty, clock));
}

TEST(NetFatal, TellsTheLobbyClosesTheBoxAndThrows) {
    FakeLobby lobby;
    RecordingNotice notice;
    notice.shown = true;
    NetContext context;
    context.lobby = &lobby.link();
    context.waitBox = &notice;
    // The failure answer reaches the lobby and the shown notice is closed before the throw.
    EXPECT_THROW(netFatal(context, 5), LExceptGame);
    EXPECT_FALSE(notice.shown);
    EXPECT_EQ(lobby.answers(), std::vector<uint32_t>{kLobbyAnswerFailure});

    NetContext unlinked;  // no lobby: a cancel ends quietly, others through the error report
    EXPECT_THROW(netFatal(unlinked, 1), LExceptGame);
    EXPECT_THROW(netFatal(unlinked, 5), LExceptGame);
}

TEST(NetWaitBox, ShowsItsLineAndItsCloseBoxAsksToQuit) {
    platform::window::HeadlessDialogToolkit toolkit(16);
    NetWaitBox box(u"ほしのタイル", toolkit);
    const char16_t* message = u"対戦相手の通信状況が不安定なので待機しています";
    ASSERT_TRUE(box.show(message));
    ASSERT_NE(box.window(), 0);
    EXPECT_NE(toolkit.find(box.window(), message), 0);
    EXPECT_TRUE(box.pumpMessages());
    // Closing the window from outside makes the next pump report a quit.
    toolkit.close(box.window());
    EXPECT_FALSE(box.pumpMessages());
    box.close();
    EXPECT_TRUE(toolkit.windows().empty());
    ASSERT_TRUE(box.show(message));  // a new box starts without the old request
    EXPECT_TRUE(box.pumpMessages());

    toolkit.refuseWindows(true);
    // With windows refused, show reports failure.
    EXPECT_FALSE(box.show(message));
}

TEST(NetWaitBox, WithoutADisplayItIsTwoLogLines) {
    ReportCapture capture;
    NetWaitBox box(u"title");  // the tests run headless: no display opens
    ASSERT_TRUE(box.show(u"観戦データをバッファリング中です"));
    EXPECT_TRUE(box.pumpMessages());
    box.close();
    box.close();  // closing twice logs once
    // The message line and a single closed line, both at information level.
    ASSERT_EQ(ReportCapture::entries().size(), 2u);
    EXPECT_EQ(ReportCapture::entries()[0].level, PEL_REPORT_INFORMATION);
    EXPECT_EQ(ReportCapture::entries()[0].text,
              u"Information: [netCreateWaitDialog] 観戦データをバッファリング中です");
    EXPECT_EQ(ReportCapture::entries()[1].text, u"Information: [netCreateWaitDialog] closed");
}

}  // namespace
}  // namespace tessera::test
