// The system entity's script: traces its start and every frame.
function init() { trace("main.init"); }
function work() {
    while (true) {
        trace("main");
        suspend();
    }
}
