#pragma once

namespace platform::os {

// While a watch lives on the main thread, SIGTERM and SIGINT no longer end the process: they
// are noted, and requested() turns true for every watch alive. A loop that waits for the user
// (a dialog) keeps one and ends as the user's cancel would. Watches nest; the first clears what
// was noted before, the last puts the handlers that were there before back.
class TerminationWatch {
public:
    TerminationWatch();
    ~TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

    bool requested() const;
};

}  // namespace platform::os
