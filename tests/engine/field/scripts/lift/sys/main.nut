// The lift scenario's system script: a lift in the gap between a low and a high floor, a
// rider on the low floor south of it and a crate hovering in the gap west of it.
function init() {
    systemResetMap("shaft", "shaft");
    objectCreate("props", "lift", {pos = Vec3(1, 0, 1)});
    objectCreate("props", "rider", {flag = 2, pos = Vec3(1, 0, -4)});
    objectCreate("props", "crate", {pos = Vec3(-2, 0.5, 1)});
}
function work() {
    while (true) suspend();
}
