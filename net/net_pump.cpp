/*
 * Implements the session's waits. Each one pumps window messages, then sleeps on the context's
 * clock or, when that is null, the process clock. The cancel poll also takes one lobby record.
 */
#include "net/net_pump.h"

#include "net/lobby_records.h"
#include "platform/os/clock.h"

namespace {

bool pumpAndSleep(NetContext& context, uint32_t milliseconds) {
    // A quit request returns before any sleep, so the caller can stop at once.
    if (context.pump && !context.pump->pumpMessages()) return false;
    if (milliseconds != 0) netClock(context).sleep(milliseconds);
    return true;
}

}  // namespace

platform::os::Clock& netClock(const NetContext& context) {
    return context.clock ? *context.clock : platform::os::clock();
}

bool netPumpMessagesWait(NetContext& context) { return pumpAndSleep(context, 100); }

bool netPumpMessagesShort(NetContext& context) { return pumpAndSleep(context, 20); }

bool netPollCancel(NetContext& context, uint32_t milliseconds) {
    if (!pumpAndSleep(context, milliseconds)) return false;
    LoungeRecord record;
    // With no lobby link or no waiting record there is no cancel, and the wait goes on.
    if (!context.lobby || !context.lobby->read(&record)) return true;
    return record.type != kLobbyRecordCancelSetup && record.type != kLobbyRecordCancelSession;
}
