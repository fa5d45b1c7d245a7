// A drawn player's guide: the player's life as text at the foot of its view, rewritten when
// it changes, and once the match is over its result in the middle of the view: "かち" when only
// the other player's life ran out, "まけ" when only its own did, else "ひきわけ" (both ran out,
// or the time did).
outcomes <- {playing = 0, decided = 1, timeUp = 2};
outcome <- 0;
shown <- -1;
text <- null;
font <- null;
image <- null;
rect <- null;
renderer <- null;
result <- null;

function init() {
    renderer = spriteCreateRenderer(640, 480, 2);
    font = spriteCreateFont(20);
    image = spriteCreateDynamicImage(256, 32);
    rect = spriteCreateRect(renderer, image, {mapWidth = 256, mapHeight = 32, drawX = 24,
        drawY = 436});
}

function resultText() {
    local mine = playerGetParameterValue(guideGetTarget(), 0) > 0;
    local theirs = playerGetParameterValue(1 - guideGetTarget(), 0) > 0;
    if (systemGetParameterValue(outcome) == outcomes.decided && mine != theirs)
        return mine ? ["かち", [1.0, 0.85, 0.3]] : ["まけ", [0.55, 0.65, 0.95]];
    return ["ひきわけ", [0.95, 0.95, 0.95]];
}

// The result, drawn once, centred in the view.
function showResult() {
    local big = spriteCreateFont(72);
    local picture = spriteCreateDynamicImage(320, 96);
    local what = resultText();
    local size = spriteDrawImageText(picture, big, what[0]);
    result = spriteCreateRect(renderer, picture, {level = 1, mapWidth = size.width,
        mapHeight = size.height, drawX = 320 - size.width / 2, drawY = 200 - size.height / 2});
    spriteSetRectColor(result, what[1][0], what[1][1], what[1][2]);
}

function work() {
    while (true) {
        local life = playerGetParameterValue(guideGetTarget(), 0);
        if (life != shown) {
            shown = life;
            local size = spriteDrawImageText(image, font, "たいりょく " + life);
            spriteSetRectMapSize(rect, size.width, size.height);
            spriteSetRectDrawSize(rect, size.width, size.height);
        }
        if (result == null && systemGetParameterValue(outcome) != outcomes.playing) showResult();
        suspend();
    }
}
