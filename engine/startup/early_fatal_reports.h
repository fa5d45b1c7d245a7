#pragma once
// The start-up steps before the log opens read the system pack, whose "sys/base" script names
// the game's data folder. A fatal report there (the pack missing or damaged) cannot wait for
// that name: it starts the log and the message boxes in the default data folder, named after
// the executable ("<localappdata>/tessera/"), and is then reported as every later one is.
class EarlyFatalReports {
public:
    EarlyFatalReports();
    // Gives the reports back to standard error unless a fatal one started the log.
    ~EarlyFatalReports();
    EarlyFatalReports(const EarlyFatalReports&) = delete;
    EarlyFatalReports& operator=(const EarlyFatalReports&) = delete;
};
