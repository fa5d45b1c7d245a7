// A program that links render3d and nothing above it: every method of the renderer and of its
// resource names is defined there, and without the scene library's steps a renderer makes no
// effect manager and stops without one.
#include <gtest/gtest.h>

#include "render3d/L3DRenderer.h"

TEST(RendererAlone, LinksAndStopsWithoutTheSceneLibrary) {
    // Naming the methods makes the linker resolve them in this program.
    const auto create = &L3DRenderer::Create;
    const auto createInstance = &L3DRenderer::CreateObjectInstance;
    const auto nnidName = &LResManager::GetNnidName;
    EXPECT_NE(create, nullptr);
    EXPECT_NE(createInstance, nullptr);
    EXPECT_NE(nnidName, nullptr);

    L3DRenderer renderer;
    renderer.StopAll();
    EXPECT_FALSE(renderer.effectManager);
}
