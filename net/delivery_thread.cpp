/*
 * Runs the delivery loop. Each pass receives on the sessions outside the lock, runs the data's
 * tick under it, then wakes the game thread, sends, and waits for the pacer's next tick. Only the
 * tick itself is done under the lock; the pumping is not.
 */
#include "net/delivery_thread.h"

#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "net/thread_guard.h"
#include "platform/os/clock.h"

namespace {

constexpr uint32_t kIdleMs = 20;

// One pass of the thread's loop; false once the stop flag is set.
bool deliveryPass(DataCommon& data) {
    const DataCommon::Sends sends = data.receivePumps();
    bool wake = false;
    bool failed = false;
    {
        std::lock_guard guard(data.lock);
        // The stop flag is read under the lock that stopThread sets it under. Returning false ends
        // the loop.
        if ((data.flags & kNetFlagStop) != 0) return false;
        wake = data.tick();
        failed = data.error != 0;
    }
    // While an error is set, the pass neither sends nor paces. It sleeps 20 ms and loops until the
    // stop flag ends it.
    if (failed) {
        // Idles until stopped; the game thread meets the error.
        netClock(data.context).sleep(kIdleMs);
        return true;
    }
    if (wake) data.event.set();
    data.sendPumps(sends);
    pelFrameStep(&data.pacer);
    pelFrameWait(&data.pacer);
    return true;
}

}  // namespace

uint32_t netDeliveryThread(void* user) {
    DataCommon& data = *static_cast<DataCommon*>(user);
    // The pacer restarts here so that the time between creating the data and starting the thread
    // is not counted.
    pelFrameReset(&data.pacer);
    if (!netThreadLoop([&] { return deliveryPass(data); })) {
        std::lock_guard guard(data.lock);
        data.error = kNetThreadFatal;
    }
    return 0;
}

uint32_t netStartDeliveryThread(DataCommon& data) {
    // The lock is held across thread creation. The new thread's first pass takes the same lock, so
    // it ticks only after the thread flag is set and the lobby has been told.
    std::lock_guard guard(data.lock);
    if (pelThreadCreate(&data.thread, netDeliveryThread, &data, kNetThreadPriority,
                        kNetThreadStack) != PEL_OK)
        return kNetOutOfMemory;
    data.flags |= kNetFlagThread;
    if (data.context.lobby) data.context.lobby->write(kLobbyAnswerRunning);
    return kNetOk;
}
