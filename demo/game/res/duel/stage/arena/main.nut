// The arena: a square of 16 units, the players starting 6 units apart facing each other, lit
// from above and in front, with the duel's music looping from the stage's folder.
function init() {
    stageSetCollMove(Vec3(-8.0, -1.0, -8.0), Vec3(8.0, 6.0, 8.0));
    stageSetCollBullet(Vec3(-8.0, -1.0, -8.0), Vec3(8.0, 6.0, 8.0));
    stageSetPlayerStartPos(0, 0.0, 0.0, 3.0);
    stageSetPlayerStartPos(1, 0.0, 0.0, -3.0);
    stageSetLightPos(0.3, 1.0, 0.6);
    stageSetLightAmbient(0.45, 0.45, 0.5);
    bgmPlay("", "loop", true);
}
