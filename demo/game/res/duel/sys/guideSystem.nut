// The general guide: a bar of life for each player along the top of the screen, red on the
// left for player 0 and blue on the right for player 1, each draining toward its screen edge;
// and the chime of the match's end, once, when the system's outcome parameter is set.
barWidth <- 260;
barTop <- 16;
bars <- [];
outcome <- 0;
finishSound <- 3;

function init() {
    local renderer = spriteCreateRenderer(640, 480, 2);
    local block = spriteCreateSystemImage("bar.png");
    foreach (slot, colour in [[0.9, 0.25, 0.2], [0.25, 0.45, 0.95]]) {
        local left = slot == 0 ? 40 : 340;
        local frame = spriteCreateRect(renderer, block, {mapWidth = 16, mapHeight = 16,
            drawX = left - 2, drawY = barTop - 2, drawWidth = barWidth + 4, drawHeight = 16});
        spriteSetRectColor(frame, 0.1, 0.1, 0.15);
        local bar = spriteCreateRect(renderer, block, {level = 1, mapWidth = 16, mapHeight = 16,
            drawX = left, drawY = barTop, drawWidth = barWidth, drawHeight = 12});
        spriteSetRectColor(bar, colour[0], colour[1], colour[2]);
        bars.append({rect = bar, left = left});
    }
}

function work() {
    local chimed = false;
    while (true) {
        if (!chimed && systemGetParameterValue(outcome) != 0) {
            systemPlaySe(finishSound);
            chimed = true;
        }
        foreach (slot, bar in bars) {
            local width = (barWidth * playerGetParameterRate(slot, 0)).tointeger();
            spriteSetRectDrawWidth(bar.rect, width);
            // Player 1's bar keeps its right end.
            if (slot == 1) spriteSetRectDrawX(bar.rect, bar.left + barWidth - width);
        }
        suspend();
    }
}
