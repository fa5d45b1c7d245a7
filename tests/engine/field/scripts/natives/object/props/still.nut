// An object that only stands.
function init() {}
function work() {
    while (true) suspend();
}
