#pragma once
// Ending a test party's thread without hanging the suite.
#include <atomic>
#include <thread>

#include "tests/net/support/fake_lobby.h"

namespace tessera::test {

// Joins the thread of a party whose set-up may wait for a peer that never comes (a host waits
// for its clients until the lobby cancels). When the thread has not ended within about four
// minutes, the test fails, the lobby cancels the set-up and the session (a waiting set-up polls
// for both), and then the thread is joined.
void joinParty(std::thread& thread, const std::atomic<bool>& ended, FakeLobby& lobby);

}  // namespace tessera::test
