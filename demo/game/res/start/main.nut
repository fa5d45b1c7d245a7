// The splash, shown by the bootstrap engine through the older sprite layer: the emblem picture
// fades in, a line of text drawn with the glyph font joins it, and both fade out before the
// title menu takes over. The choose button skips ahead to the fade-out.
// Started by the lobby program for a network session, it shows nothing: the session plays the
// duel and then the yard, each engine one round of the session, and ends.

splash <- {
    renderer = null,
    picture = null,
    line = null,
    fadeIn = 30,
    hold = 70,
    fadeOut = 30
};

// The duel's mode for a session, which its system script reads from global integer parameter 0.
sessionDuel <- 3;

function init() {
    if (globalIsNetSync()) return;
    splash.renderer = spriteCreateRenderer(640, 480, 2);
    local image = spriteCreateImage("splash.png");
    local size = spriteGetImageSize(image);
    splash.picture = spriteCreateRect(splash.renderer, image,
        {mapWidth = size.width, mapHeight = size.height, drawWidth = 640, drawHeight = 480});

    local font = spriteCreateFont(24);
    local textImage = spriteCreateDynamicImage(512, 64);
    local text = spriteDrawImageText(textImage, font, "テッセラ・エンジンのデモ　ほしのタイル");
    splash.line = spriteCreateRect(splash.renderer, textImage,
        {level = 1, mapWidth = text.width, mapHeight = text.height,
         drawX = 320 - text.width / 2, drawY = 372});
    setBrightness(0.0);
    spriteSetRectAlpha(splash.line, 0.0);
}

// Both rects are tinted towards black: the frame is never cleared, so the picture itself
// carries the fade.
function setBrightness(level) {
    spriteSetRectColor(splash.picture, level, level, level);
    spriteSetRectColor(splash.line, level, level, level * 0.9);
}

function skipRequested() {
    return ctrlGetEvent(0, 4);
}

// Both players are people: each slot reads the session's inputs of that player, and each peer
// sends the local buttons that the input script puts in row 0. Each peer draws its own player;
// a spectator watches player 0.
function playSession() {
    inputCustomize("input/main");
    if (globalGetIntegerParameterCount() < 1) globalSetIntegerParameterCount(1);
    globalSetIntegerParameterValue(0, sessionDuel);
    local second = globalGetNetSyncId() == 1;
    globalPrepareNextKelEngine({
        system = "duel/sys/", se = "duel/se/", stage = "duel/stage/arena/",
        players = ["duel/pl/fighter/", "duel/pl/fighter/"],
        controllers = [{device = true}, {device = true}],
        drawTargets = [!second, second]
    });
    engineRequestExit();
}

function work() {
    if (globalIsNetSync()) {
        // Even this round ends after the same inputs on every peer, as the duel's does: a
        // spectator reads as many of the host's frames as its own game runs.
        while (!globalIsNetSyncReady()) suspend();
        if (globalGetNetSyncId() == -2) suspend();
        playSession();
        return;
    }
    for (local frame = 0; frame < splash.fadeIn; frame++) {
        setBrightness(frame.tofloat() / splash.fadeIn);
        if (skipRequested()) break;
        suspend();
    }
    setBrightness(1.0);
    for (local frame = 0; frame < splash.hold; frame++) {
        local shown = frame < 20 ? frame.tofloat() / 20 : 1.0;
        spriteSetRectAlpha(splash.line, shown);
        if (skipRequested()) break;
        suspend();
    }
    spriteSetRectAlpha(splash.line, 1.0);
    for (local frame = splash.fadeOut; frame > 0; frame--) {
        setBrightness(frame.tofloat() / splash.fadeOut);
        suspend();
    }
    setBrightness(0.0);
    globalPrepareNextBasicEngine({dir = "menu", args = {cursor = 0, greeting = "ようこそ"}});
    engineRequestExit();
}
