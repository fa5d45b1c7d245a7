#pragma once
#include <new>

// Reports that memory ran out on a session thread; the exit hook's throw stays here.
void netReportThreadOutOfMemory();

// Runs a piece of a session thread's work. No exception may leave a thread's function: a fatal
// report there makes the exit hook throw (the report has been shown and logged by then), and
// memory may run out; either would end the program on the spot. Both are caught here, memory
// first reported as such, and the answer is false: the thread then marks its session failed
// and ends, and the game thread ends the program in the usual order.
template <typename Work>
bool netThreadWork(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        netReportThreadOutOfMemory();
    } catch (...) {
    }
    return false;
}

// Runs a thread's passes through netThreadWork until one answers false (the stop flag was met):
// true then, false when a pass failed.
template <typename Pass>
bool netThreadLoop(Pass&& pass) {
    bool running = true;
    while (running) {
        if (!netThreadWork([&] { running = pass(); })) return false;
    }
    return true;
}
