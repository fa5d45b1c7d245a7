// A map script that fills its world from its "init": the objects and the bullets exist before
// the map is set up, so a decal, the decal offset and an object are made, and the bullet and
// directory natives answer.
function init() {
    trace("map " + mapGetBaseId());
    mapRegistDecal(systemCreateDecal("shadow.png", null), null);
    mapSetDecalOffset(1, 2, 3);
    trace("bullets " + bulletGetTaskCount());
    trace("objects " + systemGetObjectDir());
    trace("object " + (objectCreate("props", "still", {flag = 1}) > 0));
}
function work() {
    while (true) suspend();
}
