/*
 * Builds test draw records the way the model code fills them. quadPiece makes the spec of a
 * two-triangle square. The constructor copies the matrix palette and centre into the part. add
 * turns each spec into a shader option, a material pointing at that option, a run-time mesh and a
 * new piece appended to the part's counted piece array. The builder owns the options and
 * materials, so the pointers held by pieces and materials stay valid while it lives. Each add
 * reallocates the piece array, so pieces must be fetched through piece() after every add.
 */
#include "tests/render3d/support/part_builder.h"

#include <algorithm>
#include <cstring>

#include "render3d/device/L3DDevice.h"

namespace tessera::test {

PieceSpec quadPiece(float x0, float y0, float x1, float y1, float z, uint32_t argb) {
    PieceSpec spec;
    // The corner order (x0,y0), (x1,y0), (x0,y1), (x1,y1) lets indices 0-1-2 and 2-1-3 cover the
    // square with two triangles that share the 1-2 diagonal.
    const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    for (const auto& c : corners) {
        L3D_RENDERER_VERTEX v{};
        v.x = c[0];
        v.y = c[1];
        v.z = z;
        v.weights[0] = 1.0f;
        v.nz = -1.0f;
        v.color = argb;
        // u is 0 on the x0 edge and 1 on the x1 edge. v is 1 on y0 and 0 on y1, so texture row 0
        // lands at y1. If x0 equals x1, every corner gets u 0.
        v.u = c[0] == x0 ? 0.0f : 1.0f;
        v.v = c[1] == y0 ? 1.0f : 0.0f;
        spec.vertices.push_back(v);
    }
    spec.indices = {0, 1, 2, 2, 1, 3};  // counter-clockwise on screen: front faces
    return spec;
}

// The palette is copied, so the caller's vector can go. matrixCount follows its size.
PartBuilder::PartBuilder(std::vector<LMat> matrices, const float centre[3]) {
    part_.matrixCount = static_cast<uint32_t>(matrices.size());
    part_.matrices.Allocate(matrices.size());
    std::copy(matrices.begin(), matrices.end(), part_.matrices.Get());
    // The centre is copied only when one is given; otherwise part_.centre is left as constructed.
    if (centre) std::copy(centre, centre + 3, part_.centre);
}

uint32_t PartBuilder::add(const PieceSpec& spec, L3DDevice* device) {
    // options_ and materials_ grow in step with the pieces, so option(n) finds piece n's option.
    // The unique_ptrs keep each object at a fixed address while the vectors reallocate, and the
    // material's non-owning option pointer and the piece's material pointer both depend on that.
    auto& option = options_.emplace_back(std::make_unique<L3D_RENDERER_SHADEROPT_NORMAL>());
    option->blendType = spec.blendType;
    option->edgeWidth = spec.edgeWidth;
    for (int i = 0; i < 4; ++i) {
        // Colour 1 gets every channel set to 1. The edge colour gets channel 3 set to 1 and the
        // rest set to 0.
        option->color1[i] = 1.0f;
        option->edgeColor[i] = i == 3 ? 1.0f : 0.0f;
    }
    auto& material = materials_.emplace_back(std::make_unique<L3D_ANIMINST_MAT>());
    material->option = mirel::rcptr<L3D_RENDERER_SHADEROPT>::NonOwning(option.get());

    // The pieces live in one counted array, as in a part instance: grow it by one.
    const uint32_t n = part_.pieceCount;
    // The n existing pieces are copied into a new array of n + 1 entries, which replaces the old
    // one. Any piece reference taken before this call points into the old array.
    mirel::rcptr<L3D_PARTINST_MAT> pieces;
    pieces.Allocate(n + 1);
    for (uint32_t i = 0; i < n; ++i) pieces[i] = part_.pieces[i];
    part_.pieces = pieces;
    part_.pieceCount = n + 1;

    mirel::rcptr<L3D_PARTDATA_RUNTIME> mesh;
    mesh.Create();
    const auto vertexCount = static_cast<uint32_t>(spec.vertices.size());
    mesh->vertexCount = vertexCount;
    mesh->vertices.Allocate(vertexCount);
    std::copy(spec.vertices.begin(), spec.vertices.end(), mesh->vertices.Get());
    mesh->maxBlendCount = spec.weightCount;
    // Three-UV pieces also get a second vertex array, holding each vertex followed by its own (u,
    // v) twice more. That array, not the plain one, feeds the vertex buffer below.
    if (spec.flags & L3D_PARTINST_MAT::FlagThreeUvSets) {
        mesh->vertices3.Allocate(vertexCount);
        for (uint32_t i = 0; i < vertexCount; ++i)
            mesh->vertices3[i] = {spec.vertices[i], spec.vertices[i].u, spec.vertices[i].v,
                                  spec.vertices[i].u, spec.vertices[i].v};
    }
    // At least one entry is allocated, so the index array exists even for an empty index list.
    // indexByteCount, at two bytes per 16-bit index, still records 0 in that case.
    mesh->indices.Allocate(std::max<size_t>(spec.indices.size(), 1));
    std::copy(spec.indices.begin(), spec.indices.end(), mesh->indices.Get());
    mesh->indexByteCount = static_cast<uint32_t>(spec.indices.size() * 2);
    mesh->primitiveType = spec.primitiveType;
    // Type 5 counts one triangle per index after the first two; any other type counts indices / 3.
    // A quad's 6 list indices give 2 triangles, and 4 strip indices also give 2. A strip needs at
    // least 2 indices.
    mesh->primitiveCount = spec.primitiveType == 5 ? static_cast<uint32_t>(spec.indices.size()) - 2
                                                   : static_cast<uint32_t>(spec.indices.size() / 3);
    mesh->usedBoneCount = static_cast<uint32_t>(spec.usedBones.size());
    // Bones are allocated only when some are listed; otherwise usedBoneCount stays 0.
    if (!spec.usedBones.empty()) {
        mesh->usedBones.Allocate(spec.usedBones.size());
        std::copy(spec.usedBones.begin(), spec.usedBones.end(), mesh->usedBones.Get());
    }

    L3D_PARTINST_MAT& piece = part_.pieces[n];
    piece.flags = spec.flags;
    piece.pieceData = mesh;
    piece.vertices = mesh->vertices;  // the copy starts as the mesh's vertices
    piece.vertexCount = vertexCount;
    piece.weightCount = spec.weightCount;
    piece.material = material.get();
    // Without a device the piece gets no buffers, which is enough for tests that only read the
    // records.
    if (device) {
        const bool threeUv = (spec.flags & L3D_PARTINST_MAT::FlagThreeUvSets) != 0;
        if (threeUv)
            piece.vertexBuffer = device->CreateVBufferWith(
                mesh->vertices3.Get(), vertexCount * sizeof(L3D_RENDERER_VERTEX3),
                L3DDevice::ThreeUvFvf);
        else
            piece.vertexBuffer = device->CreateVBufferWith(
                mesh->vertices.Get(), vertexCount * sizeof(L3D_RENDERER_VERTEX),
                L3DDevice::DefaultFvf);
        piece.indexBuffer = device->CreateIBufferWith(mesh->indices.Get(), mesh->indexByteCount);
    }
    // The number is the zero-based index into both the pieces and options_.
    return n;
}

}  // namespace tessera::test
