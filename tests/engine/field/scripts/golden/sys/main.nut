// A yard seen from above and south: a back colour, two map decals (one turned and wider) and
// two posts with shadows, the second hovering so that its shadow grows; the map clears to its
// back colour.
function init() {
    systemResetMap("yard", "yard");
    local spot = systemCreateDecal("spot", null);
    mapRegistDecal(spot, {pos = Vec3(-3, 0, 2), scale = Vec3(2, 1, 2), frameEnd = 600, frameDead = 600});
    mapRegistDecal(spot, {pos = Vec3(3, 0, 3), rot = 45, scale = Vec3(4, 1, 1.5), alpha = 0.5,
                          frameEnd = 600, frameDead = 600});
    objectCreate("props", "post", {flag = 2, pos = Vec3(-1, 0, -2)});
    objectCreate("props", "post", {pos = Vec3(2, 1.5, -1)});
}
function work() {
    while (true) suspend();
}
