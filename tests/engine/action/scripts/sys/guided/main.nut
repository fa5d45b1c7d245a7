// A system script that draws into the engine's own layer: one image of 16 x 16.
function init() {
    systemSetParameterCount(4);
    spriteCreateDynamicImage(16, 16);
}
