/*
 * Keeps one process-wide set of scene hooks, which each set call replaces as a whole.
 */
#include "render3d/device/scene_hooks.h"

namespace {

L3DSceneHooks& installed() {
    static L3DSceneHooks hooks;
    return hooks;
}

}  // namespace

void l3dSetSceneHooks(const L3DSceneHooks& hooks) { installed() = hooks; }

const L3DSceneHooks& l3dSceneHooks() { return installed(); }
