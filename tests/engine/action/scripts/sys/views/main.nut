// The system script of the view tests: player parameter 0 has no range, 1 runs from 0 to 100.
// At its start it also reads the global context's answers: eight draws of
// commonGetRandomRange(5, 2), the network queries, a system parameter whose range is 0 and the
// integer parameter count after a smaller count was asked for.
seen <- null;

function init() {
    playerSetParameterCount(2);
    playerSetParameterDefine(0, 7, 5, 5, 0);
    playerSetParameterDefine(1, 25, 0, 100, 0);
    local draws = [];
    for (local i = 0; i < 8; i++) draws.append(commonGetRandomRange(5, 2));
    systemSetParameterCount(1);
    systemSetParameterValue(0, 250);
    systemSetParameterDefine(0, 7, 7, 3);
    globalSetIntegerParameterCount(globalGetIntegerParameterCount() + 3);
    local grown = globalGetIntegerParameterCount();
    globalSetIntegerParameterCount(1);
    seen = {
        draws = draws, debug = globalIsDebugBuild(),
        netSync = globalIsNetSync(), count = globalGetNetSyncCount(), id = globalGetNetSyncId(),
        connect = globalGetNetSyncConnect(1), ready = globalIsNetSyncReady(),
        flat = systemGetParameterValue(0), grown = grown,
        kept = globalGetIntegerParameterCount()
    };
}
