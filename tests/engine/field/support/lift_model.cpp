/*
 * Builds an in-memory model with a single part, giving each piece one mesh whose triangles share
 * no corners: every corner gets its own index, corner record and position, and index i always
 * names corner i. The part goes on the model's part list, and the model is returned through a
 * reference-counted pointer. platformPiece supplies the two upward-facing triangles of a square
 * for such a piece.
 */
#include "tests/engine/field/support/lift_model.h"

#include <cstring>

namespace vor::test {

mirel::rcptr<L3DObjectData> liftModel(const std::vector<ModelPiece>& pieces) {
    mirel::rcptr<L3DObjectData> model;
    model.Create();
    mirel::rcptr<L3DPartData> part;
    part.Create();
    // The mesh count and the meshes array are both sized from the number of pieces, so mesh m
    // matches piece m.
    part->meshCount = static_cast<uint32_t>(pieces.size());
    part->meshes.Allocate(pieces.size());
    for (size_t m = 0; m < pieces.size(); ++m) {
        const ModelPiece& piece = pieces[m];
        L3D_PARTDATA_MESH& mesh = part->meshes[m];
        mesh = L3D_PARTDATA_MESH{};
        // The mesh was zeroed just above, so copying at most size - 1 bytes leaves the last byte
        // zero; a name that is too long is cut short but still terminated.
        std::strncpy(mesh.materialName, piece.name.c_str(), sizeof mesh.materialName - 1);
        // For example, a piece of two triangles gives 6 corners, 2 primitives, 6 indices and 18
        // position floats.
        const uint32_t corners = static_cast<uint32_t>(piece.triangles.size() * 3);
        mesh.primitiveType = 4;
        mesh.primitiveCount = corners / 3;
        mesh.indexCount = corners;
        mesh.cornerCount = corners;
        mesh.positionCount = corners;
        mesh.indices.Allocate(corners);
        mesh.corners.Allocate(corners);
        mesh.positions.Allocate(corners * 3);
        for (uint32_t i = 0; i < corners; ++i) {
            // i / 3 picks the triangle and i % 3 picks its corner; for example, i = 4 reads
            // triangle 1, corner 1.
            const LVec& p = piece.triangles[i / 3][i % 3];
            mesh.indices[i] = i;
            mesh.corners[i] = {i, 0, 0, 0};
            mesh.positions[3 * i] = p.x;
            mesh.positions[3 * i + 1] = p.y;
            mesh.positions[3 * i + 2] = p.z;
        }
    }
    model->parts.AddTail(part);
    return model;
}

ModelPiece platformPiece(float size, const std::string& name) {
    // Half the width on each side of the origin; size 4 spans -2..2 in x and z at height 0.
    const float h = size / 2;
    // Corners in the order that faces up: (x, z), (x, z + 1), (x + 1, z + 1).
    return {name,
            {{LVec{-h, 0, -h}, LVec{-h, 0, h}, LVec{h, 0, h}},
             {LVec{-h, 0, -h}, LVec{h, 0, h}, LVec{h, 0, -h}}}};
}

}  // namespace vor::test
