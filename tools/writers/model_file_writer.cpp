/*
 * Serialises a ModelFile into the scrambled bytes of a model file. Every field goes through one
 * ScrambledFieldWriter, so each byte is keyed by its position counted from `start`. writeModelFile
 * writes the header and the shared sections, then hands parts, part groups, collision groups and
 * animations to the helpers here; each helper writes a u32 count before its records. The version
 * is passed to every helper and decides which fields exist, such as run-time meshes from 2, pivots
 * from 8, bone flags from 15 and extra texture sets from 16. Sections are written strictly in file
 * order, so moving a call shifts every later field and its scramble key.
 */
#include "tools/writers/model_file_writer.h"

namespace tools::writers {

namespace {

// Narrows a container size to the u32 width the file uses for its counts.
uint32_t count(size_t n) { return static_cast<uint32_t>(n); }

void writeMesh(ScrambledFieldWriter& out, uint32_t version, const ModelMesh& mesh) {
    out.string(mesh.material);
    out.u32(mesh.flags);
    out.string(mesh.texture);
    out.u32(mesh.primitiveType);
    out.u32(mesh.primitiveCount);
    out.u32(count(mesh.indices.size()));
    for (uint32_t index : mesh.indices) out.u32(index);
    out.u32(count(mesh.corners.size()));
    for (const auto& corner : mesh.corners)
        for (uint32_t field : corner) out.u32(field);
    // From version 16 the written count is extraCount when set, but the pairs written are always
    // the whole table, so a mismatch reaches the file as given.
    if (version >= 16) {
        out.u32(mesh.extraCount.value_or(count(mesh.extraUvs.size())));
        for (const auto& extra : mesh.extraUvs) {
            out.u32(extra[0]);
            out.u32(extra[1]);
        }
    }
    out.u32(count(mesh.positions.size()));
    for (const ModelVec3& position : mesh.positions) out.f32s(position);
    out.u32(count(mesh.normals.size()));
    for (const ModelVec3& normal : mesh.normals) out.f32s(normal);
    // Only from version 8 does the pivot close the mesh record; earlier meshes end with their
    // normals.
    if (version >= 8) out.f32s(mesh.pivot);
}

void writeVertexMaps(ScrambledFieldWriter& out, const std::vector<ModelVertexMap>& maps) {
    out.u32(count(maps.size()));
    for (const ModelVertexMap& map : maps) {
        out.string(map.name);
        out.u32(count(map.entries.size()));
        for (const ModelVertexMapEntry& entry : map.entries) {
            out.u32(entry.mesh);
            out.u32(entry.corner);
            out.f32s(entry.values);
        }
    }
}

// Each bone is followed at once by its own children, written by recursion with their own count, so
// the tree is stored depth first.
void writeBones(ScrambledFieldWriter& out, uint32_t version, const std::vector<ModelBone>& bones) {
    out.u32(count(bones.size()));
    for (const ModelBone& bone : bones) {
        out.string(bone.name);
        out.string(bone.weightMap);
        out.f32s(bone.point1);
        out.f32s(bone.point2);
        if (version >= 15) out.u32(bone.flags);
        writeBones(out, version, bone.children);
    }
}

void writeVertex(ScrambledFieldWriter& out, const ModelVertex& vertex) {
    out.f32s(vertex.position);
    out.f32s(vertex.weights);
    for (uint8_t bone : vertex.bones) out.u8(bone);
    out.f32s(vertex.normal);
    out.u32(vertex.colour);
    out.f32s(vertex.uv);
}

void writeRuntime(ScrambledFieldWriter& out, uint32_t version, const ModelRuntimeMesh& mesh) {
    out.u32(mesh.meshIndex);
    out.u32(count(mesh.vertices.size()));
    for (const ModelVertex& vertex : mesh.vertices) writeVertex(out, vertex);
    out.u32(mesh.maxBlend);
    if (version >= 16) {
        out.u32(mesh.threeSetCount.value_or(count(mesh.extraUvs.size())));
        // Each 72-byte vertex repeats the 56-byte one, then its two extra pairs.
        for (size_t i = 0; i < mesh.extraUvs.size(); ++i) {
            // If extraUvs is longer than vertices, the surplus records repeat a default vertex; if
            // it is shorter, only that many vertices are repeated.
            writeVertex(out, i < mesh.vertices.size() ? mesh.vertices[i] : ModelVertex{});
            out.f32s(mesh.extraUvs[i]);
        }
    }
    // The count is in bytes, not indices: three indices give 6. Each index goes out low byte
    // first, so index 258 becomes 0x02 then 0x01.
    out.u32(count(2 * mesh.indices.size()));
    std::string indexBytes(2 * mesh.indices.size(), '\0');
    for (size_t i = 0; i < mesh.indices.size(); ++i) {
        indexBytes[2 * i] = static_cast<char>(mesh.indices[i] & 0xFF);
        indexBytes[2 * i + 1] = static_cast<char>(mesh.indices[i] >> 8);
    }
    out.bytes(indexBytes);
    out.u32(mesh.primitiveType);
    out.u32(mesh.primitiveCount);
    out.u32(count(mesh.usedBones.size()));
    for (uint32_t bone : mesh.usedBones) out.u32(bone);
}

void writePart(ScrambledFieldWriter& out, uint32_t version, const ModelPart& part) {
    out.string(part.name);
    out.string(part.pool);
    out.u32(count(part.colours.size()));
    for (uint32_t colour : part.colours) out.u32(colour);
    out.u32(count(part.uvs.size()));
    for (const auto& uv : part.uvs) out.f32s(uv);
    out.u32(count(part.meshes.size()));
    for (const ModelMesh& mesh : part.meshes) writeMesh(out, version, mesh);
    writeVertexMaps(out, part.weightMaps);
    writeVertexMaps(out, part.morphMaps);
    writeBones(out, version, part.bones);
    writeModelShaderOptions(out, version, part.shaderOptions);
    // Run-time meshes exist from version 2; earlier parts end with the shader options.
    if (version >= 2) {
        out.u32(count(part.runtimes.size()));
        for (const ModelRuntimeMesh& mesh : part.runtimes) writeRuntime(out, version, mesh);
    }
}

void writePartGroup(ScrambledFieldWriter& out, uint32_t version, const ModelPartGroup& group) {
    out.string(group.name);
    out.u32(count(group.members.size()));
    for (const ModelPartGroupMember& member : group.members) {
        out.u32(member.part);
        out.string(member.pool);
        out.u32(member.parentPart);
        out.u32(member.parentBone);
        out.f32s(member.pivot);
        writeModelShaderOptions(out, version, member.shaderOptions);
    }
}

void writeCollGroup(ScrambledFieldWriter& out, uint32_t version, const ModelCollGroup& group) {
    out.string(group.name);
    out.string(group.name2);
    out.u32(group.type);
    out.u32(group.flags);
    out.u32(count(group.spheres.size()));
    for (const ModelSphere& sphere : group.spheres) {
        out.u32(sphere.part);
        out.u32(sphere.bone);
        out.f32s(sphere.centre);
        // A sphere record is 32 bytes in versions 5 and 6 and 24 bytes in the others.
        if (version == 5 || version == 6)
            out.bytes(std::string(12, '\0'));
        else
            out.f32(sphere.radius);
    }
}

void writeAnim(ScrambledFieldWriter& out, uint32_t version, const ModelAnim& anim) {
    out.string(anim.name);
    out.string(anim.pool);
    out.u32(anim.flags);
    out.u32(anim.endFrame);
    out.u32(anim.loopFrame);
    out.u32(anim.partGroup);
    writeModelShaderOptions(out, version, anim.shaderOptions);
    writeModelTexAreas(out, anim.texAreas);
    writeModelEvents(out, version, anim.events);
    out.u32(count(anim.motions.size()));
    for (const ModelMotion& motion : anim.motions) {
        out.u32(motion.part);
        out.u32(motion.bone);
        out.u32(count(motion.keys.size()));
        for (const ModelKey& key : motion.keys) {
            out.u32(key.frame);
            out.u32(key.flags);
            out.f32s(key.translation);
            out.f32s(key.rotation);
            out.f32s(key.scale);
        }
        out.u32(count(motion.morphGroups.size()));
        for (const ModelMorphGroup& group : motion.morphGroups) {
            out.string(group.name);
            out.u32(count(group.keys.size()));
            for (const ModelMorphKey& key : group.keys) {
                out.u32(key.frame);
                out.u32(key.morphMap);
            }
        }
    }
}

// The dropped sections of older files with no entries.
void writeEmptyOldSections(ScrambledFieldWriter& out, uint32_t version) {
    // Follows the version gates of writeModelOldSections with zero counts. Version 6 writes two
    // zero words, versions 3 and below also two, versions 4 and 5 one, and version 7 onwards none.
    if (version <= 3) out.u32(0);
    if (version == 6) out.u32(0);
    if (version <= 6) out.u32(0);
}

}  // namespace

std::string writeModelFile(const ModelFile& model, uint32_t start) {
    ScrambledFieldWriter out(start);
    const uint32_t version = model.version;
    out.u32(model.magic);
    out.u32(version);
    out.string(model.name);
    out.string(model.pool);
    // Only version 0 files carry the reserved word, between the pool and the shader options.
    if (version == 0) out.u32(model.reserved);
    writeModelShaderOptions(out, version, model.shaderOptions);
    writeModelTexAreas(out, model.texAreas);
    writeModelEvents(out, version, model.events);
    out.u32(count(model.parts.size()));
    for (const ModelPart& part : model.parts) writePart(out, version, part);
    out.u32(count(model.partGroups.size()));
    for (const ModelPartGroup& group : model.partGroups) writePartGroup(out, version, group);
    // Collision groups start at version 4; older files go straight on to the old sections.
    if (version >= 4) {
        out.u32(count(model.collGroups.size()));
        for (const ModelCollGroup& group : model.collGroups) writeCollGroup(out, version, group);
    }
    // Either branch writes old sections only for versions 6 and below; the flag chooses between
    // one filled entry per section and zero counts.
    if (model.fullOldSections)
        writeModelOldSections(out, version);
    else
        writeEmptyOldSections(out, version);
    out.u32(count(model.anims.size()));
    for (const ModelAnim& anim : model.anims) writeAnim(out, version, anim);
    // The bytes are already scrambled for `start`, so they must be placed at that position of the
    // file or member for the keys to match.
    return out.data();
}

}  // namespace tools::writers
