// Switches from one action engine to the next: integer parameter 0 counts the engines; the
// third switches to none. The setup table holds three players, controllers and draw targets.
function init() {
    globalSetIntegerParameterCount(1);
    local count = globalGetIntegerParameterValue(0) + 1;
    globalSetIntegerParameterValue(0, count);
    if (count < 3) {
        globalPrepareNextKelEngine({
            system = "sys/next", stage = "Stage/Probe", se = "se",
            players = ["p/A", "p/B", "p/C"],
            controllers = [{brain = "brain/dice", brainLevel = 4}, {device = true},
                           {brain = "brain/steps"}],
            drawTargets = [true, false, true],
            drawSave = "Shots", drawSaveSpan = 2
        });
    }
}

function work() {
    suspend();
    systemRequestExit();
}
