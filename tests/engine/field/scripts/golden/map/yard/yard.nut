// The yard clears to a slate blue.
function init() {
    mapSetBackColor(0.2, 0.3, 0.4);
}
function work() {
    while (true) suspend();
}
