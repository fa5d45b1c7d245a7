// A match of five frames.
function work() {
    for (local frame = 1; frame < 5; frame++) suspend();
    systemRequestExit();
}
