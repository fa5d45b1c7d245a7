// The general guide: counts its frames in system parameter 1.
function work() {
    while (true) {
        systemSetParameterValue(1, systemGetParameterValue(1) + 1);
        suspend();
    }
}
