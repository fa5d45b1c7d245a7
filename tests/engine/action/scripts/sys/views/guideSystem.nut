// The general guide: its target and one image in its own layer.
seen <- null;

function init() {
    seen = { target = guideGetTarget() };
    spriteCreateDynamicImage(2, 2);
}
