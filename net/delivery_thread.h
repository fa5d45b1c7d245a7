#pragma once
#include <cstdint>

#include "net/delivery_data.h"

// The delivery thread of a host or participant: 120 ticks a second it pumps the sessions, runs
// the states, keep-alives and lobby poll under the data's lock, and wakes the game thread.
// Idles while an error is set; ends when the stop flag is set, or after an exception (a fatal
// report on the thread) with error kNetThreadFatal.
uint32_t netDeliveryThread(void* data);

// Starts the thread (time-critical, 1 MiB stack): sets the thread flag and writes lobby record
// 4; kNetOutOfMemory when it does not start, else 0.
uint32_t netStartDeliveryThread(DataCommon& data);
