// A post with a round shadow. One made in the air is placed again where it is, so that it
// hovers over the ground, and its shadow widens with its height.
function init() {
    objectSetCurrentAnimation(objectGetAnimationDefault(objectLoadGeometry("body")));
    if (objectGetPos().y > 0) objectSetPos(objectGetPos());
    local shadow = systemCreateDecal("shadow", null);
    objectSetShadow(shadow, {scale = Vec3(1.5, 1, 1.5), alpha = 0.8, heightScale = 0.5});
}
function work() {
    while (true) suspend();
}
