// A stage whose floor is at height 0, with the players side by side and a blob shadow of the
// whole texture, half transparent.
function init() {
    stageSetCollMove(Vec3(-5.0, 0.0, -5.0), Vec3(5.0, 5.0, 5.0));
    stageSetPlayerStartPos(0, -1.0, 0.0, 0.0);
    stageSetPlayerStartPos(1, 1.0, 0.0, 0.0);
    stageSetShadow({texName = "shadow", colAlpha = 0.75, offset = 0.01, scaleBase = 1.5});
}
