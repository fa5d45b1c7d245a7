// A player that tries its natives once and keeps what they gave.
seen <- {};

function init() {
    playerSetRotTrack(360);
    seen.track360 <- playerGetRotTrack();
    playerSetRotTrack(-90);
    seen.trackMinus90 <- playerGetRotTrack();

    playerMove(Vec3(1, 2, 3));
    playerMoveForward(5);

    playerSetParameterValue(1, 5);
    playerSetParameterRange(1, 10, 20);
    seen.ranged <- playerGetParameterValue(1);

    local geometry = playerLoadGeometry("body");
    local anim = playerGetAnimation(geometry, "DEFAULT");
    seen.noneCurrent <- playerGetCurrentAnimation();
    playerAddCurrentAnimation(anim);
    seen.added <- playerGetCurrentAnimation() == anim;
    seen.missingIsDefault <- playerGetAnimation(geometry, "nothing") ==
        playerGetAnimationDefault(geometry);
    seen.lastFrame <- playerGetAnimationLastFrame(anim);
    seen.nullLastFrame <- playerGetAnimationLastFrame(null);
    playerSetCurrentAnimation(12345);

    ctrlSetStatus(3, true);
    seen.status3 <- ctrlGetStatus(3);
    seen.bad16 <- ctrlGetEvent(16);
    seen.owner <- systemIsQuiesceneceOwner();
    playerSetDraw(false);
    seen.drawn <- playerIsDraw();
}
