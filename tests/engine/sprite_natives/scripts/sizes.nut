function init() {
    return {
        noLevels = spriteRendererCreate(160, 120, -1),
        manyLevels = spriteRendererCreate(160, 120, 4097),
        narrow = spriteRendererCreate(-1, 120, 2),
        tall = spriteRendererCreate(160, 16385, 2),
        largest = spriteRendererCreate(16384, 16384, 4096),
        text = spriteImageCreateText(-1, -1),
        tallText = spriteImageCreateText(8, 16385),
        smallText = spriteImageCreateText(8, 8)
    };
}
