// The camera entity's script: traces its start and every frame.
function init() { trace("camera.init"); }
function work() {
    while (true) {
        trace("camera");
        suspend();
    }
}
