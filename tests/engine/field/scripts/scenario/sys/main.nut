// The scenario's system script: the room and a walker at its south end.
function init() {
    systemResetMap("room", "room");
    objectCreate("props", "walker", {flag = 2, pos = Vec3(0, 0, -6)});
}
function work() {
    while (true) suspend();
}
