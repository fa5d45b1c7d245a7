// A map script that reaches for the world while its map is still being built: the world's
// natives report it and make nothing.
function init() {
    trace("map " + mapGetBaseId());
    mapRegistDecal(1, null);
    mapSetDecalOffset(1, 2, 3);
    trace("object " + objectCreate("props", "none", {flag = 1}));
}
function work() {
    while (true) suspend();
}
