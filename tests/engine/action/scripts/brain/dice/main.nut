// A brain that plays by dice: random buttons each frame, and a running total in system
// parameter (its slot), so that random draws and parameter writes shape the match.
function work() {
    local slot = brainGetPlayerId();
    while (true) {
        for (local b = 0; b < 4; b++) ctrlSetValue(b, commonGetRandomValue());
        local total = systemGetParameterValue(slot) + commonGetRandomRange(-3, 5);
        systemSetParameterValue(slot, total);
        suspend();
    }
}
