// The system script's music natives: the first frame fades the stage's music out, the second
// stops it. System parameter 0 counts the global natives it sees of the three it reuses.
function init() {
    systemSetParameterCount(1);
    local seen = 0;
    foreach (name in ["inputCustomize", "bgmStop", "bgmFadeout"])
        if (name in getroottable()) seen++;
    systemSetParameterValue(0, seen);
}

function work() {
    bgmFadeout(-5);
    suspend();
    bgmStop();
}
