/*
 * Reports memory exhaustion on a session thread, swallowing any throw.
 */
#include "net/thread_guard.h"

#include "framework/core/report.h"

void netReportThreadOutOfMemory() {
    try {
        pelReportOutOfMemory();
    } catch (...) {
    }
}
