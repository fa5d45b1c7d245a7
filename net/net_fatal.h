#pragma once
#include <cstdint>

#include "net/net_context.h"

// The fatal end of a session with a nonzero error code: closes the wait box, tells the lobby
// (failure, record 6), shows the error text when there is no lobby to tell and the code is
// neither a cancel nor a thread's fatal report (shown already), and throws LExceptGame.
[[noreturn]] void netFatal(NetContext& context, uint32_t code);
