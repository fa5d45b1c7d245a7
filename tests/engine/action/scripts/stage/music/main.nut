// A stage that starts its music from the stage directory.
function init() {
    bgmPlay("intro", "loop", true);
}
