// "main2" acts as the system entity: its share value is the system entity's.
function init() {
    trace("main2.init");
    baseSetShareVar(0, "from main2");
}
function work() {
    while (true) {
        trace("main2");
        suspend();
    }
}
