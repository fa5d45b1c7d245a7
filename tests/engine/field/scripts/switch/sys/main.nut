// Prepares the next field engine with arguments and asks to exit.
function init() {
    globalPrepareNextVorEngine({dir = "trace", args = {stage = 3, name = "町"}});
    systemRequestExit();
}
