#include "net/delivery_thread.h"

#include "net/lobby_records.h"
#include "net/net_error.h"
#include "net/net_pump.h"
#include "platform/os/clock.h"

namespace {

constexpr uint32_t kIdleMs = 20;

}  // namespace

uint32_t netDeliveryThread(void* user) {
    DataCommon& data = *static_cast<DataCommon*>(user);
    pelFrameReset(&data.pacer);
    for (;;) {
        const DataCommon::Sends sends = data.receivePumps();
        bool wake = false;
        bool failed = false;
        {
            std::lock_guard guard(data.lock);
            if ((data.flags & kNetFlagStop) != 0) return 0;
            wake = data.tick();
            failed = data.error != 0;
        }
        if (failed) {
            // Idles until stopped; the game thread meets the error.
            netClock(data.context).sleep(kIdleMs);
            continue;
        }
        if (wake) data.event.set();
        data.sendPumps(sends);
        pelFrameStep(&data.pacer);
        pelFrameWait(&data.pacer);
    }
}

uint32_t netStartDeliveryThread(DataCommon& data) {
    std::lock_guard guard(data.lock);
    if (pelThreadCreate(&data.thread, netDeliveryThread, &data, kNetThreadPriority,
                        kNetThreadStack) != PEL_OK)
        return kNetOutOfMemory;
    data.flags |= kNetFlagThread;
    if (data.context.lobby) data.context.lobby->write(kLobbyAnswerRunning);
    return kNetOk;
}
