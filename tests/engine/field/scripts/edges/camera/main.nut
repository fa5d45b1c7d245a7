// A camera script that only runs.
function init() {}
function work() {
    while (true) suspend();
}
