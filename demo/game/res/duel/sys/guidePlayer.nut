// A drawn player's guide: the player's life as text at the foot of its view, rewritten when
// it changes.
shown <- -1;
text <- null;
font <- null;
image <- null;
rect <- null;

function init() {
    local renderer = spriteCreateRenderer(640, 480, 1);
    font = spriteCreateFont(20);
    image = spriteCreateDynamicImage(256, 32);
    rect = spriteCreateRect(renderer, image, {mapWidth = 256, mapHeight = 32, drawX = 24,
        drawY = 436});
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
        suspend();
    }
}
