// Parts: run-time meshes compiled for old files, bone numbering, pivots, the extra-set counts
// and the index checks that keep every table read inside its bounds.
#include <string>
#include <utility>
#include <vector>

#include "model3d/L3DObjectData.h"
#include "tests/model3d/model_builders.h"
#include "tests/model3d/model_fixture.h"
#include "tools/writers/model_file_writer.h"

namespace {

using namespace tools::writers;
using tessera::test::richModel;

// Restarts the search one character past each hit, so overlapping matches count too; the tests use
// it to count repeated warnings in the log.
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class PartData : public ModelReaderTest {
protected:
    // Part numbers start at 1, so this is the file's first part; it lives in data_ and so stays
    // valid until the next load into data_.
    L3DPartData& loadPart(const ModelFile& model) {
        open(writeModelFile(model));
        data_.Load(file_);
        return *data_.GetPartDataFromNumber(1);
    }
    // Loads into a fresh object so data_ keeps what an earlier load put there, and returns only
    // the log text written during the failing load.
    std::string failure(const ModelFile& model) {
        open(writeModelFile(model));
        const size_t before = log_.text().size();
        L3DObjectData data;
        EXPECT_THROW(data.Load(file_), LExceptGame);
        return log_.text().substr(before);
    }

    L3DObjectData data_;
};

// A version 1 model of one part: `bones` root bones, bone k weighting through map "wk", and a
// mesh of `corners` corners.
ModelFile weightedModel(uint32_t bones, uint32_t corners) {
    ModelFile model;
    model.version = 1;
    ModelPart part;
    ModelMesh& mesh = part.meshes[0];
    // Every corner points at entry 0 of each table, so one position is enough.
    mesh.corners.assign(corners, {0, 0, 0, 0});
    mesh.positions = {{0, 0, 0}};
    for (uint32_t k = 0; k < bones; ++k) {
        const std::string map = "w" + std::to_string(k);
        // Bone k weights through map k, so weightMaps[k] is the map of bone k.
        part.bones.push_back(ModelBone{"b" + std::to_string(k), map, {}, {}, 0, {}});
        part.weightMaps.push_back({map, {}});
    }
    model.parts = {part};
    return model;
}

TEST_F(PartData, CompiledWeightsKeepFourSlotsAndSumToOne) {
    struct Row {
        const char* name;
        std::vector<std::pair<uint32_t, float>> entries;  // (bone, weight) of corner 0
        std::vector<float> weights;
        uint32_t boneBytes;
        uint32_t maxBlend;
        size_t blendWarnings;
    };
    // In the first row the third weight, 0.0005, is dropped and the other two are scaled by 1 /
    // 0.8 to 0.625 and 0.375. Five weights of 0.2 keep four slots of 0.25 and warn once about the
    // blend count. One bone listed twice fills two slots with the same bone byte.
    const Row rows[] = {
        {"three weights, one too small",
         {{0, 0.5f}, {1, 0.3f}, {2, 0.0005f}},
         {0.625f, 0.375f},
         0x0201,
         2,
         0},
        {"no weights", {}, {1.0f}, 0, 0, 0},
        {"five bones",
         {{0, 0.2f}, {1, 0.2f}, {2, 0.2f}, {3, 0.2f}, {4, 0.2f}},
         {0.25f, 0.25f, 0.25f, 0.25f},
         0x05030201,
         4,
         1},
        {"one bone twice", {{0, 0.5f}, {0, 0.5f}}, {0.5f, 0.5f}, 0x0101, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Five bones and three corners; only corner 0 is given weights.
        ModelFile model = weightedModel(5, 3);
        for (const auto& [bone, weight] : row.entries)
            model.parts[0].weightMaps[bone].entries.push_back({0, 0, {weight}});
        L3DObjectData data;
        open(writeModelFile(model));
        data.Load(file_);
        L3DPartData& part = *data.GetPartDataFromNumber(1);
        // Taken after loading, so only warnings from CompileRuntime are counted.
        const std::string before = log_.text();
        part.CompileRuntime();

        // A version 1 file carries no run-time meshes, so compiling builds one from the single
        // source mesh.
        ASSERT_EQ(part.runtimeCount, 1u);
        const L3D_PARTDATA_RUNTIME& runtime = part.runtimes[0];
        EXPECT_EQ(runtime.vertexCount, 3u);
        EXPECT_EQ(runtime.maxBlendCount, row.maxBlend);
        const L3D_RENDERER_VERTEX& vertex = runtime.vertices[0];
        for (size_t slot = 0; slot < 4; ++slot)
            EXPECT_FLOAT_EQ(vertex.weights[slot],
                            slot < row.weights.size() ? row.weights[slot] : 0.0f);
        EXPECT_EQ(vertex.boneIndices, row.boneBytes);
        const std::string log = log_.text().substr(before.size());
        EXPECT_EQ(occurrences(log, sjis("最大頂点ブレンド数が多すぎます")), row.blendWarnings);
        EXPECT_EQ(occurrences(log, sjis("最大ボーン数が多すぎます")), 0u);
    }
}

TEST_F(PartData, CompiledMeshesCopyTheCornersTablesAndIndices) {
    ModelFile model = richModel(1);
    L3DPartData& part = loadPart(model);
    // There are none before CompileRuntime runs.
    EXPECT_EQ(part.runtimeCount, 0u);
    part.CompileRuntime();
    ASSERT_EQ(part.runtimeCount, 1u);
    const L3D_PARTDATA_RUNTIME& runtime = part.runtimes[0];
    EXPECT_EQ(runtime.sourceMesh, &part.meshes[0]);
    const L3D_RENDERER_VERTEX& vertex = runtime.vertices[1];
    EXPECT_EQ(vertex.x, 1.0f);
    EXPECT_EQ(vertex.nz, 1.0f);
    EXPECT_EQ(vertex.color, 0xFF405060u);
    EXPECT_EQ(vertex.u, 1.0f);
    // Corner 1: half root, half tip; the used-bone list names both.
    EXPECT_EQ(vertex.boneIndices, 0x0201u);
    ASSERT_EQ(runtime.usedBoneCount, 2u);
    EXPECT_EQ(runtime.usedBones[1], 2u);
    // Six bytes: the three 16-bit indices of the one triangle.
    EXPECT_EQ(runtime.indexByteCount, 6u);
    EXPECT_EQ(runtime.indices[2], 2u);
    EXPECT_EQ(runtime.primitiveCount, 1u);
    // The model has no extra texture-coordinate set, so no second vertex array is built.
    EXPECT_FALSE(runtime.vertices3);
    EXPECT_NE(log_.text().find("[L3DPartData::CompileRuntime] Part \"body\": MaxBlend(2), "
                               "MaxBone(2)"),
              std::string::npos);
}

// Weights come per corner in the order of the bone table, whatever the order of the maps and
// of their entries in the file: two meshes whose entries interleave, a map that two bones
// share, and a weight at the threshold that is dropped.
TEST_F(PartData, CompiledWeightsFollowTheBoneTableInEveryMesh) {
    // The helper adds no bones, so the bones and maps set below are the only ones; the copied mesh
    // gives the part two meshes of three corners each.
    ModelFile model = weightedModel(0, 3);
    ModelPart& part = model.parts[0];
    part.meshes.push_back(part.meshes[0]);
    part.bones = {ModelBone{"b0", "wa", {}, {}, 0, {}}, ModelBone{"b1", "wb", {}, {}, 0, {}},
                  ModelBone{"b2", "WA", {}, {}, 0, {}}};
    // Entries are (mesh, corner, weights); they list mesh 1 first and corners out of order, and
    // the 0.001 entry of "wb" is the dropped one.
    part.weightMaps = {{"wb", {{1, 2, {0.5f}}, {0, 1, {0.25f}}, {0, 1, {0.001f}}}},
                       {"wa", {{1, 2, {0.5f}}, {0, 0, {1.0f}}, {0, 1, {0.75f}}}}};
    L3DPartData& data = loadPart(model);
    data.CompileRuntime();
    ASSERT_EQ(data.runtimeCount, 2u);

    struct Expected {
        uint32_t mesh, corner;
        std::vector<float> weights;
        uint32_t boneBytes;
    };
    // Mesh 0 corner 1, traced: bone 1 gets 0.75 from "wa", bone 2 gets 0.25 from "wb" and bone 3
    // gets 0.75 from "wa" again, and each is divided by the sum 1.75.
    const Expected table[] = {
        {0, 0, {0.5f, 0.5f}, 0x0201},
        {0, 1, {0.75f / 1.75f, 0.25f / 1.75f, 0.75f / 1.75f}, 0x020301},
        {0, 2, {1.0f}, 0},
        {1, 0, {1.0f}, 0},
        {1, 2, {1.0f / 3, 1.0f / 3, 1.0f / 3}, 0x030201},
    };
    for (const Expected& row : table) {
        SCOPED_TRACE(testing::Message() << "mesh " << row.mesh << " corner " << row.corner);
        const L3D_RENDERER_VERTEX& vertex = data.runtimes[row.mesh].vertices[row.corner];
        for (size_t slot = 0; slot < 4; ++slot)
            EXPECT_FLOAT_EQ(vertex.weights[slot],
                            slot < row.weights.size() ? row.weights[slot] : 0.0f);
        // The bytes are 1-based positions in the mesh's used-bone list: in mesh 0 that list is {1,
        // 3, 2}, so bones 1, 2 and 3 of corner 1 give bytes 1, 3 and 2, read as 0x020301.
        EXPECT_EQ(vertex.boneIndices, row.boneBytes);
    }
    // Bone numbers in the order the mesh's corners first name them.
    const std::vector<std::vector<uint32_t>> used{{1, 3, 2}, {1, 2, 3}};
    for (uint32_t m = 0; m < 2; ++m) {
        const L3D_PARTDATA_RUNTIME& runtime = data.runtimes[m];
        // Corner 1 of mesh 0 and corner 2 of mesh 1 each blend three bones.
        EXPECT_EQ(runtime.maxBlendCount, 3u);
        EXPECT_EQ(std::vector<uint32_t>(runtime.usedBones.Get(),
                                        runtime.usedBones.Get() + runtime.usedBoneCount),
                  used[m]);
    }
}

TEST_F(PartData, MoreThan255BonesInAMeshWarn) {
    // Corner k is weighted fully to bone k, so the mesh names as many distinct bones as it has
    // corners; only the 256 case must warn.
    for (uint32_t bones : {255u, 256u}) {
        SCOPED_TRACE(bones);
        ModelFile model = weightedModel(bones, bones);
        for (uint32_t k = 0; k < bones; ++k)
            model.parts[0].weightMaps[k].entries.push_back({0, k, {1.0f}});
        L3DObjectData data;
        open(writeModelFile(model));
        data.Load(file_);
        const std::string before = log_.text();
        data.GetPartDataFromNumber(1)->CompileRuntime();
        EXPECT_EQ(occurrences(log_.text().substr(before.size()), sjis("最大ボーン数が多すぎます")),
                  bones == 256 ? 1u : 0u);
    }
}

// Corner indices past 65535 are cut to 16 bits as before, but now with a warning.
TEST_F(PartData, CompiledIndicesPast65535Warn) {
    // 65537 corners make 65536 a valid corner, so the index passes the load checks and reaches the
    // 16-bit cut.
    ModelFile model = weightedModel(0, 65537);
    model.parts[0].meshes[0].indices = {0, 65535, 65536};
    L3DPartData& part = loadPart(model);
    part.CompileRuntime();
    EXPECT_EQ(part.runtimes[0].indices[1], 65535u);
    // 65536 is 0x10000, whose low 16 bits are 0.
    EXPECT_EQ(part.runtimes[0].indices[2], 0u);
    EXPECT_NE(log_.text().find("index past 65535 cut to 16 bits"), std::string::npos);
}

TEST_F(PartData, BonesAreNumberedInPreOrder) {
    ModelFile model = richModel(16);
    ModelBone a1{"a1", "", {}, {}, 0, {}};
    ModelBone a{"a", "", {}, {}, 0, {a1}};
    ModelBone b{"b", "", {}, {}, 0, {}};
    // The second part's bones become r with the children a (which has a1) and b.
    model.parts[1].bones = {ModelBone{"r", "", {}, {}, 0, {a, b}}};
    open(writeModelFile(model));
    data_.Load(file_);
    // Part number 2 is parts[1].
    L3DPartData& part = *data_.GetPartDataFromNumber(2);
    ASSERT_EQ(part.flatBoneCount, 4u);
    const char* expected[] = {"r", "a", "a1", "b"};
    for (uint32_t n = 1; n <= 4; ++n) {
        EXPECT_STREQ(data_.GetPartBoneDataFromNumber(&part, n)->name, expected[n - 1]);
        EXPECT_STREQ(part.flatBones[n - 1]->name, expected[n - 1]);
    }
    // Bone look-up ignores case; an empty or unknown name gives null.
    EXPECT_STREQ(part.FindBone("A1")->name, "a1");
    EXPECT_FALSE(part.FindBone(""));
    EXPECT_FALSE(part.FindBone("a2"));
}

TEST_F(PartData, MapLookUps) {
    L3DPartData& part = loadPart(richModel(16));
    // Number 0 gives null, 1 gives the first map, and 2, past the only map, throws.
    EXPECT_FALSE(part.GetMmapDataFromNumber(0));
    EXPECT_STREQ(part.GetMmapDataFromNumber(1)->name, "smile");
    EXPECT_THROW(part.GetMmapDataFromNumber(2), LExceptGame);
    EXPECT_STREQ(part.GetBoneWeightMap(part.rootBones[0])->name, "w_root");
    EXPECT_STREQ(part.FindWeightMap("W_TIP")->name, "w_tip");
    EXPECT_FALSE(part.FindWeightMap(""));
}

TEST_F(PartData, PivotsOfOldFilesNeedTriangleLists) {
    ModelFile model = richModel(7);
    // A strip type in a version 7 file; the pivot calculation for files this old accepts only
    // triangle lists, type 4.
    model.parts[1].meshes[0].primitiveType = 5;
    EXPECT_EQ(failure(model), sjis("[L3DPartData::CalcMatPivot] この形式に対応していない\n"));
    // From version 8 the same model loads, and the strip keeps its type 5.
    model.version = 8;
    EXPECT_EQ(loadPart(model).meshes[0].primitiveType, 4u);
    EXPECT_EQ(data_.GetPartDataFromNumber(2)->meshes[0].primitiveType, 5u);

    L3D_PARTDATA_MESH empty{};
    empty.primitiveType = 4;
    float pivot[3] = {9, 9, 9};
    // A mesh with no corners still gets a pivot: 0 is written over the 9s.
    L3DPartData::CalcMatPivot(empty, pivot);
    EXPECT_EQ(pivot[0], 0.0f);
}

TEST_F(PartData, ExtraSetCountsMustMatch) {
    ModelFile model = richModel(16);
    // The logged pair is the count found against the count needed, 2 against 3.
    model.parts[0].meshes[0].extraCount = 2;
    EXPECT_EQ(failure(model), sjis("[L3DPartData::_Load] 頂点の追加情報の数がおかしい(2/3)\n"));
    model = richModel(16);
    // The same check for the packed run-time vertices: two extra-set entries against three.
    model.parts[0].runtimes[0].threeSetCount = 2;
    model.parts[0].runtimes[0].extraUvs.resize(2);
    EXPECT_EQ(failure(model),
              sjis("[L3DPartData::_Load] パックされた頂点の追加情報の数がおかしい(2/3)\n"));
    // Zero means no extra set.
    model = richModel(16);
    model.parts[0].meshes[0].extraUvs.clear();
    model.parts[0].runtimes[0].extraUvs.clear();
    L3DPartData& part = loadPart(model);
    // With both lists empty, no extra-set array is made for either the source mesh or the run-time
    // mesh.
    EXPECT_FALSE(part.meshes[0].extraUvs);
    EXPECT_FALSE(part.runtimes[0].vertices3);
}

// Each change makes one index or count name more than its table in richModel(16) holds, and every
// one must fail with the same short-read text rather than read outside the table.
TEST_F(PartData, IndicesPastTheirTablesFailAsShortReads) {
    struct Case {
        const char* name;
        void (*change)(ModelPart&);
    };
    const Case cases[] = {
        {"run-time mesh index", [](ModelPart& p) { p.runtimes[0].meshIndex = 1; }},
        {"corner index", [](ModelPart& p) { p.meshes[0].indices[2] = 3; }},
        {"position index", [](ModelPart& p) { p.meshes[0].corners[0][0] = 3; }},
        {"normal index", [](ModelPart& p) { p.meshes[0].corners[0][1] = 1; }},
        {"colour index", [](ModelPart& p) { p.meshes[0].corners[0][2] = 2; }},
        {"texture-coordinate index", [](ModelPart& p) { p.meshes[0].corners[0][3] = 3; }},
        {"extra set index", [](ModelPart& p) { p.meshes[0].extraUvs[1][1] = 3; }},
        {"primitive count", [](ModelPart& p) { p.meshes[0].primitiveCount = 2; }},
        {"map entry mesh", [](ModelPart& p) { p.weightMaps[0].entries[0].mesh = 1; }},
        {"map entry corner", [](ModelPart& p) { p.morphMaps[0].entries[0].corner = 3; }},
        {"16-bit index", [](ModelPart& p) { p.runtimes[0].indices[0] = 3; }},
        {"run-time primitive count", [](ModelPart& p) { p.runtimes[0].primitiveCount = 2; }},
        {"vertex count", [](ModelPart& p) { p.runtimes[0].vertices.pop_back(); }},
        {"bone byte", [](ModelPart& p) { p.runtimes[0].vertices[2].bones[1] = 3; }},
        {"used bone past the bones", [](ModelPart& p) { p.runtimes[0].usedBones[0] = 3; }},
        {"used bone 0", [](ModelPart& p) { p.runtimes[0].usedBones[0] = 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model per case, so only one change is in effect at a time.
        ModelFile model = richModel(16);
        c.change(model.parts[0]);
        // Only the "vertex count" case leaves two vertices; dropping one extra-set entry too keeps
        // those counts equal, so the failure comes from the short vertex table and not from the
        // extra-set check.
        if (model.parts[0].runtimes[0].vertices.size() == 2)
            model.parts[0].runtimes[0].extraUvs.pop_back();
        EXPECT_EQ(failure(model), readFailedText());
    }
}

}  // namespace
