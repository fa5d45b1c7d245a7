#include "platform/os/termination_watch.h"

#include <csignal>

namespace platform::os {
namespace {

volatile std::sig_atomic_t noted = 0;
int depth = 0;
struct sigaction previousTerm;
struct sigaction previousInt;

void note(int) { noted = 1; }

}  // namespace

TerminationWatch::TerminationWatch() {
    if (depth++ > 0) return;
    noted = 0;
    struct sigaction action {};
    action.sa_handler = note;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &previousTerm);
    sigaction(SIGINT, &action, &previousInt);
}

TerminationWatch::~TerminationWatch() {
    if (--depth > 0) return;
    sigaction(SIGTERM, &previousTerm, nullptr);
    sigaction(SIGINT, &previousInt, nullptr);
}

bool TerminationWatch::requested() const { return noted != 0; }

}  // namespace platform::os
