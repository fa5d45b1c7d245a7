// The map script of the map tests: traces its start and frames, and calls the map natives with
// the globals the test set.
function init() { trace("map.init"); }
function work() {
    while (true) {
        trace("map");
        suspend();
    }
}
function light() {
    mapSetLightPos(1, 2, 3);
    mapSetLightColor(0.5, 0.25, 1);
    mapSetLightAmbient(0.1, 0.2, 0.3);
}
function back() { mapSetBackColor(0.5, 1, 0); }
function backOff() { mapSetBackDisable(); }
function show() { mapSetShow(value != 0); }
function event() { return mapGetEvent(index); }
function enable() { mapSetEventEnable(index, value != 0); }
function cache() { mapUpdateCache(); }
