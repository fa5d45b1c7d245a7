#pragma once
#include <cstdint>

#include "net/net_context.h"

namespace platform::os {
class Clock;
}

// The clock a session measures and sleeps with.
platform::os::Clock& netClock(const NetContext& context);

// The waits of a session: each delivers the waiting window messages and returns false at once
// when one asks to quit; otherwise it sleeps and returns true.
// 100 ms.
bool netPumpMessagesWait(NetContext& context);
// 20 ms.
bool netPumpMessagesShort(NetContext& context);
// `milliseconds` (0: no sleep), then takes one lobby record when one waits: false also when it
// is a cancel (type 9 or 10); a record of another type is dropped.
bool netPollCancel(NetContext& context, uint32_t milliseconds);
