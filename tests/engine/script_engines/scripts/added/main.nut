// Calls the switch native a test added from above the script engines' target.
function init() {
    globalPrepareNextProbeEngine({stage = 7});
    engineRequestExit();
}
