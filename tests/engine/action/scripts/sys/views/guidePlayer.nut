// A target guide that reads the guide natives at its start and makes one image of each kind in
// its layer.
seen <- null;

function init() {
    local screen = guideGetScreenPos(guideGetTarget(), Vec3(0.5, 1.0, -2.0));
    seen = {
        target = guideGetTarget(), drawType = guideGetDrawType(),
        view0 = guideGetDrawTarget(0), view1 = guideGetDrawTarget(1),
        screenX = screen.x, screenY = screen.y, screenZ = screen.z,
        fps = systemGetCurrentFps(), netSync = systemIsNetSync(),
        connect = systemGetNetSyncConnect(), delay = systemGetNetSyncDelay(),
        name = playerGetName(1), value = playerGetParameterValue(0, 1),
        rate = playerGetParameterRate(0, 1), flatRate = playerGetParameterRate(0, 0),
        rangeMax = playerGetParameterRange(1).max, targetZ = playerGetDamageTarget(1).z,
        device = ctrlIsDevice(0), event = ctrlGetEvent(0, 3),
        badView = guideGetDrawTarget(2), badRate = playerGetParameterRate(0, 2)
    };
    spriteCreateSystemImage("sys.png");
    spriteCreateStageImage("stage.png");
    spriteCreatePlayerImage(1, "face.png");
    spriteCreateDynamicImage(4, 4);
}
