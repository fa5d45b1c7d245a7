// The renderer's opaque path against the bare device: 200 two-bone skinned parts of 10
// triangles each drawn through DrawObjectInstance at 640 x 480, and the same triangles drawn
// with the same shader and constants set up once. The ratio of the two is reported as a counter
// (target: within 1.3x).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_device.h"
#include "bench/support/time_against.h"
#include "foundation/DFile.h"
#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/d3d9/api/direct3d9.h"
#include "render3d/L3DAnimInstMat.h"
#include "render3d/L3DPartDraw.h"
#include "render3d/L3DRenderer.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/scene/scene_module.h"
#include "render3d/shader_pass.h"
#include "tests/render3d/support/matrices.h"

using namespace platform::d3d9;
using tessera::test::perspective43;
using tessera::test::translation;

namespace {

// 200 parts of 10 triangles give 2,000 triangles a frame in each path.
constexpr uint32_t kParts = 200;
constexpr uint32_t kTriangles = 10;

// A strip of 10 triangles along x, its vertices weighted between the part's two bones.
struct Mesh {
    std::vector<L3D_RENDERER_VERTEX> vertices;
    std::vector<uint16_t> indices;
};

Mesh skinnedRibbon() {
    Mesh mesh;
    // Six columns of two vertices, 12 in all, make the five quads, that is ten triangles, of the
    // strip. With an odd kTriangles, the strip would hold one triangle fewer than primitiveCount
    // claims.
    for (uint32_t i = 0; i < kTriangles / 2 + 1; ++i)
        for (int row = 0; row < 2; ++row) {
            L3D_RENDERER_VERTEX v{};
            v.x = 0.2f * static_cast<float>(i);
            v.y = 0.3f * static_cast<float>(row);
            // The weights move linearly from the first bone to the second along x. At i = 0 a
            // vertex is all first bone; at i = 5 it is all second (1 - 0.2 * 5 = 0).
            v.weights[0] = 1.0f - 0.2f * static_cast<float>(i);
            v.weights[1] = 0.2f * static_cast<float>(i);
            // Low byte 1 and next byte 2, the same two values set in usedBones below.
            v.boneIndices = 0x0201;
            v.nz = -1.0f;
            v.color = 0xFF80C0FF;
            mesh.vertices.push_back(v);
        }
    // Each step adds the two triangles of one quad, (a, a+1, a+2) and (a+2, a+1, a+3), over the
    // vertices of two adjacent columns. For example, i = 1 gives 2, 3, 4 and 4, 3, 5, and the five
    // steps give 30 indices.
    for (uint16_t i = 0; i < kTriangles / 2; ++i) {
        const uint16_t a = static_cast<uint16_t>(2 * i);
        mesh.indices.insert(mesh.indices.end(),
                            {a, uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 2), uint16_t(a + 1),
                             uint16_t(a + 3)});
    }
    return mesh;
}

// Owns the device, the renderer and one shared mesh, and builds 200 parts that all point at the
// same vertex buffer, index buffer and material. Both draw methods read this state.
class Scene {
public:
    Scene() {
        tessera::bench::createBenchDevice(device_, 640, 480);
        mirel::DFile archive;
        archive.Open(TESSERA_RENDERER_CSA, mirel::DFile::OpenRead);
        l3dRegisterSceneModule();
        renderer_.Create(mirel::rcptr<L3DDevice>::NonOwning(&device_), {}, archive);
        renderer_.SetViewProjection(translation(0, 0, 8), perspective43());
        const float light[3] = {0, 0, 1};
        renderer_.SetLightDir(light);

        const Mesh ribbon = skinnedRibbon();
        option_.color1[0] = option_.color1[1] = option_.color1[2] = option_.color1[3] = 1.0f;
        material_.option = mirel::rcptr<L3D_RENDERER_SHADEROPT>::NonOwning(&option_);
        mesh_.Create();
        mesh_->vertexCount = static_cast<uint32_t>(ribbon.vertices.size());
        mesh_->vertices.Allocate(ribbon.vertices.size());
        std::copy(ribbon.vertices.begin(), ribbon.vertices.end(), mesh_->vertices.Get());
        mesh_->maxBlendCount = 2;
        mesh_->indices.Allocate(ribbon.indices.size());
        std::copy(ribbon.indices.begin(), ribbon.indices.end(), mesh_->indices.Get());
        // The byte count of 16-bit indices: 30 indices give 60 bytes.
        mesh_->indexByteCount = static_cast<uint32_t>(ribbon.indices.size() * 2);
        mesh_->primitiveType = D3DPT_TRIANGLELIST;
        mesh_->primitiveCount = kTriangles;
        mesh_->usedBoneCount = 2;
        mesh_->usedBones.Allocate(2);
        mesh_->usedBones[0] = 1;
        mesh_->usedBones[1] = 2;
        vertexBuffer_ = device_.CreateVBufferWith(mesh_->vertices.Get(),
                                                  mesh_->vertexCount * sizeof(L3D_RENDERER_VERTEX),
                                                  L3DDevice::DefaultFvf);
        indexBuffer_ = device_.CreateIBufferWith(mesh_->indices.Get(), mesh_->indexByteCount);

        // parts_ is sized before any address is taken, so the pointers in pointers_ stay valid.
        // Resizing parts_ afterwards would invalidate them.
        parts_.resize(kParts);
        for (uint32_t p = 0; p < kParts; ++p) {
            L3DPartDraw& part = parts_[p];
            // The parts lie on a 20 x 10 grid, 0.3 apart in x from -3 and 0.4 apart in y from -2.
            // For example, part 45 sits at (-1.5, -1.2).
            const float x = -3.0f + 0.3f * static_cast<float>(p % 20);
            const float y = -2.0f + 0.4f * static_cast<float>(p / 20);
            part.matrixCount = 3;
            part.matrices.Allocate(3);
            part.matrices[0] = translation(x, y, 0);
            part.matrices[1] = translation(x, y, 0);
            part.matrices[2] = translation(x, y + 0.1f, 0);
            part.pieceCount = 1;
            part.pieces.Allocate(1);
            L3D_PARTINST_MAT& piece = part.pieces[0];
            piece.pieceData = mesh_;
            piece.vertices = mesh_->vertices;
            piece.vertexCount = mesh_->vertexCount;
            piece.weightCount = 2;
            piece.vertexBuffer = vertexBuffer_;
            piece.indexBuffer = indexBuffer_;
            piece.material = &material_;
            pointers_.push_back(&part);
        }
    }
    // Parts hold references to the mesh and the buffers, so they are cleared before the buffers
    // are reset and before the renderer and device are released.
    ~Scene() {
        parts_.clear();
        vertexBuffer_.Reset();
        indexBuffer_.Reset();
        renderer_.Release();
        tessera::bench::releaseBenchDevice(device_);
    }

    // One scene per call, with all 200 parts handed over in a single DrawObjectInstance call.
    void drawThroughRenderer() {
        const float white[4] = {1, 1, 1, 1};
        device_.device()->BeginScene();
        renderer_.DrawObjectInstance(pointers_, white, white, 0);
        device_.device()->EndScene();
    }

    // The same triangles with the shader and the constants of the first part set once.
    void drawDirect() {
        IDirect3DDevice9* d = device_.device();
        d->BeginScene();
        // Bones and the shader pass come from the first part only, so all 200 draws below share
        // one set of constants and one placement.
        renderer_._LoadBoneMatrices(parts_[0]);
        L3DShaderPassRecord pass;
        pass.world = parts_[0].matrices[0];
        pass.material = &material_;
        pass.weightCount = 2;
        pass.boneIndices = {mesh_->usedBones.Get(), 2};
        renderer_._SetShaderPass(0, pass, 0);
        // States are applied once, before the buffers are bound; the loop then issues nothing but
        // draw calls.
        device_.ApplyStates();
        device_.SetStreamSource(vertexBuffer_->buffer, sizeof(L3D_RENDERER_VERTEX));
        device_.SetIndices(indexBuffer_->buffer);
        // Each draw repeats the whole ten-triangle strip with identical state. This matches the
        // renderer path's triangle count without its per-part work.
        for (uint32_t p = 0; p < kParts; ++p)
            d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh_->vertexCount, 0, kTriangles);
        d->EndScene();
    }

private:
    L3DDevice device_;
    L3DRenderer renderer_;
    L3D_RENDERER_SHADEROPT_NORMAL option_;
    L3D_ANIMINST_MAT material_;
    mirel::rcptr<L3D_PARTDATA_RUNTIME> mesh_;
    mirel::rcptr<L3DVBuffer> vertexBuffer_;
    mirel::rcptr<L3DIBuffer> indexBuffer_;
    std::vector<L3DPartDraw> parts_;
    std::vector<L3DPartDraw*> pointers_;
};

// The scene is built once, outside the timed work; the renderer path is timed against the direct
// path.
void RendererAgainstDevice(benchmark::State& state) {
    Scene scene;
    tessera::bench::timeAgainst(
        state, [&] { scene.drawThroughRenderer(); }, [&] { scene.drawDirect(); }, "device_us");
}
BENCHMARK(RendererAgainstDevice)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
