// The run-time meshes of parts from files of version 1 and older, compiled from the source
// meshes and the weight maps when the first instance of the part is made; and the pivot those
// files do not store.
#include <algorithm>
#include <vector>

#include "foundation/DSjisText.h"
#include "model3d/L3DPartData.h"
#include "render3d/diagnostics/diagnostics.h"

using namespace mirel;

namespace {

constexpr float MinWeight = 0.001f;
constexpr uint32_t MaxBlend = 4;
constexpr uint32_t MaxBonesPerMesh = 255;
constexpr uint32_t MaxIndex16 = 0xFFFF;

struct CompileMarks {
    bool tooManyBlends = false;
    bool tooManyBones = false;
    bool indexCut = false;
};

void SetBoneByte(L3D_RENDERER_VERTEX& vertex, uint32_t slot, uint32_t value) {
    const uint32_t shift = 8 * slot;
    vertex.boneIndices = (vertex.boneIndices & ~(0xFFu << shift)) | ((value & 0xFF) << shift);
}

uint32_t BoneByte(const L3D_RENDERER_VERTEX& vertex, uint32_t slot) {
    return (vertex.boneIndices >> (8 * slot)) & 0xFF;
}

// Weights sum to 1 over the used slots; a vertex without weights has weight 1 in slot 0.
void Normalise(L3D_RENDERER_VERTEX& vertex) {
    if (BoneByte(vertex, 0) == 0) {
        vertex.weights[0] = 1.0f;
        return;
    }
    uint32_t used = 0;
    float sum = 0.0f;
    while (used < MaxBlend && BoneByte(vertex, used) != 0) sum += vertex.weights[used++];
    for (uint32_t slot = 0; slot < used; ++slot) vertex.weights[slot] /= sum;
}

// The source corner's tables looked up into a vertex without weights.
L3D_RENDERER_VERTEX BaseVertex(const L3DPartData& part, const L3D_PARTDATA_MESH& mesh,
                               const L3D_PARTDATA_CORNER& corner) {
    L3D_RENDERER_VERTEX vertex{};
    const float* position = &mesh.positions[3 * corner.position];
    const float* normal = &mesh.normals[3 * corner.normal];
    vertex.x = position[0];
    vertex.y = position[1];
    vertex.z = position[2];
    vertex.nx = normal[0];
    vertex.ny = normal[1];
    vertex.nz = normal[2];
    vertex.color = part.colours[corner.colour];
    vertex.u = part.uvs[2 * corner.uv];
    vertex.v = part.uvs[2 * corner.uv + 1];
    return vertex;
}

// The weights above MinWeight of every corner of every mesh of the part. The entries of the
// weight maps are gathered by corner once for the whole part, in map order and then file
// order; a corner's weights are handed out bone by bone in table order, each bone's those of
// its map. A map that several bones share is stored once, so the memory stays that of the
// file's entries.
class PartWeights {
public:
    explicit PartWeights(const L3DPartData& part) : firstCorner_(part.meshCount + 1, 0) {
        for (uint32_t m = 0; m < part.meshCount; ++m)
            firstCorner_[m + 1] = firstCorner_[m] + part.meshes[m].cornerCount;
        gatherEntries(part);
        listBonesOfMaps(part);
    }

    // Calls visit(bone's place in the flat table, weight) for the corner's weights.
    template <class Visit>
    void forCorner(uint32_t mesh, uint32_t corner, Visit visit) {
        const uint32_t slot = firstCorner_[mesh] + corner;
        // The entries of a slot come in runs of one map each.
        touching_.clear();
        for (uint32_t e = entryStart_[slot]; e < entryStart_[slot + 1];) {
            const uint32_t map = entries_[e].map;
            uint32_t end = e;
            while (end < entryStart_[slot + 1] && entries_[end].map == map) ++end;
            for (uint32_t b = boneStart_[map]; b < boneStart_[map + 1]; ++b)
                touching_.push_back({bones_[b], e, end});
            e = end;
        }
        std::sort(touching_.begin(), touching_.end(),
                  [](const Run& x, const Run& y) { return x.bone < y.bone; });
        for (const Run& run : touching_)
            for (uint32_t e = run.first; e < run.end; ++e) visit(run.bone, entries_[e].weight);
    }

private:
    struct Entry {
        uint32_t map;
        float weight;
    };
    // A bone and the entries of its map at one corner.
    struct Run {
        uint32_t bone;
        uint32_t first, end;
    };

    // Counted per corner slot first, then placed.
    void gatherEntries(const L3DPartData& part) {
        entryStart_.assign(firstCorner_.back() + 1, 0);
        forEachEntry(part, [&](uint32_t slot, uint32_t, float) { ++entryStart_[slot + 1]; });
        for (size_t slot = 1; slot < entryStart_.size(); ++slot)
            entryStart_[slot] += entryStart_[slot - 1];
        entries_.resize(entryStart_.back());
        std::vector<uint32_t> next(entryStart_.begin(), entryStart_.end() - 1);
        forEachEntry(part, [&](uint32_t slot, uint32_t map, float weight) {
            entries_[next[slot]++] = {map, weight};
        });
    }

    // Calls visit(corner slot, map, weight) for every entry above MinWeight, maps in file
    // order; entries naming a corner the part does not have are passed over.
    template <class Visit>
    void forEachEntry(const L3DPartData& part, Visit visit) const {
        for (uint32_t m = 0; m < part.weightMapCount; ++m) {
            const L3D_PARTDATA_VERTEXMAP& map = part.weightMaps[m];
            for (uint32_t e = 0; e < map.entryCount; ++e) {
                const L3D_PARTDATA_VERTEXMAP_ENTRY& entry = map.entries[e];
                const float weight = entry.values[0];
                if (entry.mesh >= part.meshCount ||
                    entry.corner >= part.meshes[entry.mesh].cornerCount || !(weight > MinWeight))
                    continue;
                visit(firstCorner_[entry.mesh] + entry.corner, m, weight);
            }
        }
    }

    // The bones whose weight map each map is, in table order.
    void listBonesOfMaps(const L3DPartData& part) {
        std::vector<uint32_t> mapOf(part.flatBoneCount, part.weightMapCount);
        boneStart_.assign(part.weightMapCount + 2, 0);
        for (uint32_t k = 0; k < part.flatBoneCount; ++k) {
            const rcptr<L3D_PARTDATA_VERTEXMAP> map = part.GetBoneWeightMap(*part.flatBones[k]);
            if (map) mapOf[k] = static_cast<uint32_t>(map.Get() - part.weightMaps.Get());
            ++boneStart_[mapOf[k] + 1];
        }
        for (size_t m = 1; m < boneStart_.size(); ++m) boneStart_[m] += boneStart_[m - 1];
        bones_.resize(part.flatBoneCount);
        std::vector<uint32_t> next(boneStart_.begin(), boneStart_.end() - 1);
        for (uint32_t k = 0; k < part.flatBoneCount; ++k) bones_[next[mapOf[k]]++] = k;
    }

    std::vector<uint32_t> firstCorner_;  // per mesh, and the total at the end
    std::vector<uint32_t> entryStart_;   // per corner slot, and the total at the end
    std::vector<Entry> entries_;
    std::vector<uint32_t> boneStart_;  // per map (the last for bones without one), and the end
    std::vector<uint32_t> bones_;
    std::vector<Run> touching_;
};

void CompileMesh(const L3DPartData& part, PartWeights& weights, uint32_t meshIndex,
                 L3D_PARTDATA_RUNTIME& runtime, CompileMarks& marks) {
    const L3D_PARTDATA_MESH& mesh = part.meshes[meshIndex];
    runtime.sourceMesh = &mesh;
    runtime.vertexCount = mesh.cornerCount;
    runtime.vertices.Allocate(mesh.cornerCount);
    runtime.maxBlendCount = 0;
    std::vector<uint32_t> usedBones;

    for (uint32_t j = 0; j < mesh.cornerCount; ++j) {
        L3D_RENDERER_VERTEX& vertex = runtime.vertices[j];
        vertex = BaseVertex(part, mesh, mesh.corners[j]);
        uint32_t blend = 0;
        uint32_t lastBone = ~0u;  // the bone of the weight before
        uint32_t slotByte = 0;    // 1 + that bone's place in the used-bone list
        weights.forCorner(meshIndex, j, [&](uint32_t bone, float weight) {
            if (++blend > MaxBlend) {
                blend = MaxBlend;
                marks.tooManyBlends = true;
            }
            if (bone != lastBone) {
                lastBone = bone;
                const auto found = std::find(usedBones.begin(), usedBones.end(), bone + 1);
                slotByte = static_cast<uint32_t>(found - usedBones.begin()) + 1;
                if (found == usedBones.end()) usedBones.push_back(bone + 1);
            }
            vertex.weights[blend - 1] = weight;
            SetBoneByte(vertex, blend - 1, slotByte);
        });
        runtime.maxBlendCount = std::max(runtime.maxBlendCount, blend);
        Normalise(vertex);
    }
    if (usedBones.size() > MaxBonesPerMesh) marks.tooManyBones = true;

    runtime.vertices3.Reset();
    if (mesh.extraUvs && mesh.cornerCount > 0) {
        runtime.vertices3.Allocate(mesh.cornerCount);
        for (uint32_t j = 0; j < mesh.cornerCount; ++j) {
            const L3D_PARTDATA_EXTRAUV& extra = mesh.extraUvs[j];
            L3D_RENDERER_VERTEX3& vertex3 = runtime.vertices3[j];
            vertex3.base = runtime.vertices[j];
            vertex3.u2 = part.uvs[2 * extra.second];
            vertex3.v2 = part.uvs[2 * extra.second + 1];
            vertex3.u3 = part.uvs[2 * extra.third];
            vertex3.v3 = part.uvs[2 * extra.third + 1];
        }
    }

    runtime.primitiveType = mesh.primitiveType;
    runtime.primitiveCount = mesh.primitiveCount;
    runtime.indexByteCount = 2 * mesh.indexCount;
    runtime.indices.Allocate(mesh.indexCount);
    for (uint32_t i = 0; i < mesh.indexCount; ++i) {
        if (mesh.indices[i] > MaxIndex16) marks.indexCut = true;
        runtime.indices[i] = static_cast<uint16_t>(mesh.indices[i] & MaxIndex16);
    }
    runtime.usedBoneCount = static_cast<uint32_t>(usedBones.size());
    runtime.usedBones.Allocate(usedBones.size());
    std::copy(usedBones.begin(), usedBones.end(), runtime.usedBones.Get());
}

}  // namespace

void L3DPartData::CompileRuntime() {
    _BuildFlatBones();
    runtimeCount = meshCount;
    runtimes.Allocate(meshCount);
    PartWeights weights(*this);
    CompileMarks marks;
    uint32_t maxBlend = 0;
    uint32_t maxBone = 0;
    for (uint32_t i = 0; i < meshCount; ++i) {
        CompileMesh(*this, weights, i, runtimes[i], marks);
        maxBlend = std::max(maxBlend, runtimes[i].maxBlendCount);
        maxBone = std::max(maxBone, runtimes[i].usedBoneCount);
    }
    if (marks.tooManyBlends)
        l3dWarning("%s", DSjis<"[L3DPartData::CompileRuntime] 最大頂点ブレンド数が多すぎます">());
    if (marks.tooManyBones)
        l3dWarning("%s", DSjis<"[L3DPartData::CompileRuntime] 最大ボーン数が多すぎます">());
    // 16-bit indices cannot address the corners past 65535: those triangles draw wrongly.
    if (marks.indexCut)
        l3dWarning("[L3DPartData::CompileRuntime] Part \"%s\": index past 65535 cut to 16 bits",
                   name.Text());
    l3dLog(2, "[L3DPartData::CompileRuntime] Part \"%s\": MaxBlend(%d), MaxBone(%d)", name.Text(),
           static_cast<int>(maxBlend), static_cast<int>(maxBone));
}

void L3DPartData::CalcMatPivot(const L3D_PARTDATA_MESH& mesh, float (&pivot)[3]) {
    if (mesh.primitiveType != 4)
        l3dError("%s", DSjis<"[L3DPartData::CalcMatPivot] この形式に対応していない">());
    if (mesh.positionCount == 0) {
        pivot[0] = pivot[1] = pivot[2] = 0.0f;
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        float low = mesh.positions[axis];
        float high = low;
        for (uint32_t i = 1; i < mesh.positionCount; ++i) {
            const float value = mesh.positions[3 * i + axis];
            low = std::min(low, value);
            high = std::max(high, value);
        }
        pivot[axis] = (low + high) * 0.5f;
    }
}
