#pragma once
#include <cstdint>

// A session's error code; 0 is none.
enum NetError : uint32_t {
    kNetOk = 0,
    kNetCancelled = 1,      // by the user or the lobby
    kNetSocketFailed = 2,   // a socket could not be made or bound
    kNetListenFailed = 3,   // has a text; nothing sets it
    kNetConnectFailed = 4,  // the connection attempt failed
    kNetDisconnected = 5,   // a session broke or a send failed
    kNetOutOfMemory = 6,    // a queue overflowed, the lobby link failed, an object not made
    kNetWrongGame = 7,      // a peer of another game identifier
    kNetWrongVersion = 8,   // a peer of another game version
    kNetProtocolError = 9,  // a message out of protocol
    kNetThreadFatal = 10,   // a fatal report on a session thread, shown and logged there
};

// The text of a session error code ("エラーが発生しました" for an unknown one).
const char16_t* netErrorText(uint32_t code);
