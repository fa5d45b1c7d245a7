// The lobby's description of a session, read through real pipes: what makes offline play, the
// players' names, and the role records.
#include "net/lobby_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "net/net.h"
#include "tests/net/support/fake_lobby.h"

namespace tessera::test {
namespace {

TEST(NetCreate, RecordSequencesOutOfOrderMeanOfflinePlay) {
    // A short name for the port value the records use for no port.
    const uint32_t none = kLobbyNoPort;
    const struct Case {
        const char* name;
        std::function<void(FakeLobby&)> records;
    } cases[] = {
        {"no record", [](FakeLobby&) {}},
        {"relay only",
         [&](FakeLobby& l) {
             // A relay record with no player table does not make a session.
             l.send(0, {0, none, none});
         }},
        {"first record not the relay", [&](FakeLobby& l) { l.send(1, {2}); }},
        {"count 1",
         [&](FakeLobby& l) {
             l.send(0, {0, none, none});
             l.send(1, {1});
             // A table of one player is refused, even when a host record follows.
             l.sendPlayer(1, "a");
             l.send(5, {0});
         }},
        {"count 5",
         [&](FakeLobby& l) {
             l.send(0, {0, none, none});
             // Five players is more than a plan accepts.
             l.send(1, {5});
             for (uint32_t i = 0; i < 5; ++i) l.sendPlayer(i, "p");
             l.send(5, {4});
         }},
        {"a player record missing",
         [&](FakeLobby& l) {
             l.send(0, {0, none, none});
             l.send(1, {2});
             // The table announces two players, but only one player record follows.
             l.sendPlayer(1, "a");
         }},
        {"three clients for two players",
         [&](FakeLobby& l) {
             // A host record naming two clients makes three players against a table of two.
             l.sendTable({1, 2});
             l.send(5, {2});
             l.send(6, {1, 0x7F000001, none});
             l.send(6, {2, 0x7F000001, none});
         }},
        {"a client record missing",
         [&](FakeLobby& l) {
             l.sendTable({1, 2});
             // The host announces one client, but no client record follows.
             l.send(5, {1});
         }},
        {"an unknown role",
         [&](FakeLobby& l) {
             l.sendTable({1, 2});
             l.send(9);
         }},
        {"no role yet",
         [&](FakeLobby& l) {
             // A complete table with no role record is still offline play.
             l.sendTable({1, 2, 3});
         }},
    };
    for (const Case& c : cases) {
        FakeLobby lobby;
        c.records(lobby);
        NetContext context;
        context.lobby = &lobby.link();
        EXPECT_EQ(Net::create(context), nullptr) << c.name;
        // Each refusal leaves the lobby without any answer.
        EXPECT_TRUE(lobby.answers().empty()) << c.name;  // offline play tells the lobby nothing
    }
    // A context with no lobby link at all also means offline play.
    NetContext unlinked;
    EXPECT_EQ(Net::create(unlinked), nullptr);
}

TEST(NetLobbyRecords, NamesAreDecodedFromUtf8AndCutTo16Characters) {
    const struct {
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"ab", u"ab"},
        {"ほしのタイル", u"ほしのタイル"},
        {"abcdefghijklmnopq", u"abcdefghijklmnop"},  // 17 characters: 16 kept
        {"あいうえおかきくけこさしすせそたち", u"あいうえおかきくけこさしすせそた"},
        {"a\xF0\x9F\x98\x80", u"a?"},  // a character beyond 16 bits
        {"", u""},
    };
    for (const auto& c : cases) {
        FakeLobby lobby;
        // A participant plan is built around each name: player 7 carries the name under test, and
        // the role record makes the reader player 8.
        lobby.send(0, {0, kLobbyNoPort, kLobbyNoPort});
        lobby.send(1, {2});
        lobby.sendPlayer(7, c.utf8);
        lobby.sendPlayer(8, "x");
        lobby.send(7, {0xCAFE, 8, 0x7F000001, kLobbyNoPort});
        const std::optional<NetSessionPlan> plan = readSessionPlan(lobby.link());
        ASSERT_TRUE(plan) << c.utf8;
        // Player 7 is read first, so its name sits in slot 0.
        EXPECT_EQ(plan->table.players[0].id, 7u);
        EXPECT_EQ(std::u16string(plan->table.players[0].name), c.expected) << c.utf8;
    }
    // A name that fills the record without a terminator ends with the record.
    FakeLobby lobby;
    lobby.send(0, {0, kLobbyNoPort, kLobbyNoPort});
    lobby.send(1, {2});
    // 272 bytes of 'z' with no zero byte: the name still ends with the record and is cut to 16
    // characters.
    lobby.sendRaw(2, std::vector<uint8_t>(272, 'z'));
    lobby.sendPlayer(8, "x");
    // Role 8 closes the sequence, so the plan can be read.
    lobby.send(8, {1, 2, 3, 4});
    const std::optional<NetSessionPlan> plan = readSessionPlan(lobby.link());
    ASSERT_TRUE(plan);
    EXPECT_EQ(std::u16string(plan->table.players[0].name), u"zzzzzzzzzzzzzzzz");
}

TEST(NetLobbyRecords, RoleRecordsFillThePlan) {
    FakeLobby host;
    // The relay record gives the address, the relay port and the local port in that order.
    host.send(0, {0x7F000001, 5000, 5001});
    host.send(1, {3});
    for (uint32_t id : {10, 11, 12}) host.sendPlayer(id, "p");
    // The host record announces two clients, and two client records follow, each with key, address
    // and relay port.
    host.send(5, {2});
    host.send(6, {0xA1, 0x7F000001, 6000});
    host.send(6, {0xA2, 0x7F000002, 70000});  // a port outside 0 to 65535 is none
    const std::optional<NetSessionPlan> plan = readSessionPlan(host.link());
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->role, NetRole::Host);
    EXPECT_EQ(plan->table.count, 3u);
    EXPECT_EQ(plan->relay.address, 0x7F000001u);
    EXPECT_EQ(plan->relay.port, 5000);
    EXPECT_EQ(plan->relay.localPort, 5001);
    EXPECT_EQ(plan->clientKeys[1], 0xA2u);
    EXPECT_EQ(plan->clientAddresses[1], 0x7F000002u);
    EXPECT_EQ(plan->clientRelayPorts[0], 6000);
    // 70000 lies outside 0 to 65535, so the second client's relay port becomes kNoPort.
    EXPECT_EQ(plan->clientRelayPorts[1], kNoPort);

    // Roles 7 and 8 share one record layout of key, own id, host address and host relay port. Only
    // the role they produce differs.
    for (uint32_t role : {7u, 8u}) {
        FakeLobby peer;
        peer.sendTable({1, 2});
        peer.send(role, {0xBEEF, 2, 0x7F000001, 6001});
        const std::optional<NetSessionPlan> p = readSessionPlan(peer.link());
        ASSERT_TRUE(p);
        EXPECT_EQ(p->role, role == 7 ? NetRole::Participant : NetRole::Spectator);
        EXPECT_EQ(p->key, 0xBEEFu);
        EXPECT_EQ(p->ownId, 2u);
        EXPECT_EQ(p->hostAddress, 0x7F000001u);
        EXPECT_EQ(p->hostRelayPort, 6001);
        // These sequences send no relay record, so the relay address stays zero.
        EXPECT_EQ(p->relay.address, 0u);
    }
}

}  // namespace
}  // namespace tessera::test
