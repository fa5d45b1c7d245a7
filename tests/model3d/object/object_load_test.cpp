// Models loaded by the engines' wrapper over a headless System: a directory's resource name and
// effect data once per directory, textures looked up inside the directory, sound-effect group
// lists handed to instances and copied by assign, and the fatal paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "effects/L3DEffectManager.h"
#include "engine/system/system.h"
#include "foundation/pack/pack_registry.h"
#include "model3d/object/Da3dObject.h"
#include "render3d/L3DRenderer.h"
#include "render3d/diagnostics/diagnostics.h"
#include "tests/engine/engine_fixture.h"
#include "tests/model3d/model_builders.h"
#include "tools/writers/model_file_writer.h"
#include "tools/writers/png_writer.h"
#include "tools/writers/se_group_writer.h"

namespace tessera::test {
namespace {

using tools::writers::seGroupFile;

// Remembers what was asked; answers from the files of `folder`, or that no file exists when
// it is empty.
class RecordingPack : public mirel::LFmOverride {
public:
    // Every name asked is recorded in call order, even when the answer is no; the tests compare
    // this record with the expected search order. With an empty folder nothing exists, so a
    // look-up tries every candidate name.
    bool Exists(const char* name) override {
        asked.push_back(name);
        return !folder.empty() && std::filesystem::is_regular_file(folder + "/" + name);
    }
    // Open is only expected after Exists said yes; with no folder, or a file that will not open,
    // it raises l3dError so a stray open fails the test instead of yielding empty data.
    void Open(mirel::DFile& file, const char* path, uint32_t flags) override {
        if (folder.empty() || !file.Open((folder + "/" + path).c_str(), flags))
            l3dError("unexpected open of \"%s\"", path);
    }
    // Directory that answers for the pack; empty means no file exists.
    std::string folder;
    std::vector<std::string> asked;
};

class ObjectLoadTest : public EngineTest {
protected:
    // Writes the version 16 rich model, so every optional section is present in the file.
    void writeModel(const std::string& path) {
        writeBesideExecutable(path, tools::writers::writeModelFile(richModel(16)));
    }
    L3DRenderer& renderer() { return *system_->renderer(); }
};

// Two models share the directory chr/a and one lives in chr/b: each distinct directory adds one
// name entry and one effect data, however many models load from it.
TEST_F(ObjectLoadTest, ADirectoryIsRegisteredAndItsEffectDataLoadedOnce) {
    for (const char* path : {"chr/a/body.dgo", "chr/a/head.dgo", "chr/b/body.dgo"})
        writeModel(path);
    System& system = startSystem();
    // Counted after start-up so that only the loads below change it.
    const uint32_t names = renderer().names.nnidCount();
    Da3dObject body, head, other;
    Da3dObject::load(u"chr/a/body", body, system, {});
    // "chr/A" differs from "chr/a" only in letter case; the checks below show it resolves to the
    // same directory entry and adds no name.
    Da3dObject::load(u"chr/A/head", head, system, {});
    ASSERT_TRUE(body.data && body.instance && head.instance);
    EXPECT_EQ(renderer().names.nnidCount(), names + 1);
    EXPECT_EQ(renderer().effectManager->dataList.Count(), 1u);
    EXPECT_STREQ(renderer().effectManager->GetFirstData()->name, "chr/a/effdata");
    const L3D_RENDERER_NNID* a = body.instance->context.resource;
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->name, "chr/a/");
    EXPECT_EQ(head.instance->context.resource, a);
    EXPECT_EQ(body.instance->context.textureCallback, &LResManager::GetNnidName);
    // The instance keeps the effect data the manager finds for its directory entry.
    EXPECT_EQ(body.instance->resourceEffectData, renderer().effectManager->FindData(a));

    Da3dObject::load(u"chr/b/body", other, system, {});
    EXPECT_EQ(renderer().names.nnidCount(), names + 2);
    EXPECT_EQ(renderer().effectManager->dataList.Count(), 2u);
    EXPECT_STREQ(other.instance->context.resource->name, "chr/b/");
    // One instance per load, whether or not its directory was new.
    EXPECT_EQ(renderer().instances.Count(), 3u);
}

TEST_F(ObjectLoadTest, TexturesAreLookedUpInTheModelsDirectory) {
    writeModel("chr/a/body.dgo");
    ASSERT_TRUE(tools::writers::writePng(writeBesideExecutable("chr/a/face.png", ""), 2, 2,
                                         std::vector<uint32_t>(4, 0xFF808080)));
    System& system = startSystem();
    Da3dObject body;
    Da3dObject::load(u"chr/a/body", body, system, {});
    mirel::rcptr<L3DTexture> texture;
    // "face" is found as chr/a/face.png through the instance's directory; an empty name yields no
    // texture.
    LResManager::GetNnidName(texture, *body.instance, "face", 1);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width, 2u);
    LResManager::GetNnidName(texture, *body.instance, "", 1);
    EXPECT_FALSE(texture);

    // The name as it is, then with each image extension in turn.
    mirel::rcptr<RecordingPack> pack;
    pack.Create();
    // With the empty-folder pack in place nothing exists, so the whole candidate list is recorded
    // and no texture comes back.
    lfmRegistOverride(pack);
    LResManager::GetNnidName(texture, *body.instance, "skin", 1);
    lfmRegistOverride({});
    EXPECT_FALSE(texture);
    const std::vector<std::string> expected{"chr/a/skin",     "chr/a/skin.dgt", "chr/a/skin.dgi",
                                            "chr/a/skin.png", "chr/a/skin.jpg", "chr/a/skin.jpeg",
                                            "chr/a/skin.bmp"};
    EXPECT_EQ(pack->asked, expected);

    // Without a directory entry the callback cannot form a path and throws LExceptGame.
    body.instance->context.resource = nullptr;
    EXPECT_THROW(LResManager::GetNnidName(texture, *body.instance, "skin", 1), LExceptGame);
}

TEST_F(ObjectLoadTest, ATextureFileFoundIsNotSearchedForAgainToLoadIt) {
    writeModel("chr/a/body.dgo");
    ASSERT_TRUE(tools::writers::writePng(writeBesideExecutable("chr/a/face.png", ""), 2, 2,
                                         std::vector<uint32_t>(4, 0xFF808080)));
    System& system = startSystem();
    Da3dObject body;
    Da3dObject::load(u"chr/a/body", body, system, {});
    mirel::rcptr<RecordingPack> pack;
    pack.Create();
    // Pointing the pack at the executable's folder lets it find the files written there.
    pack->folder = executableFolder();
    lfmRegistOverride(pack);
    mirel::rcptr<L3DTexture> texture;
    LResManager::GetNnidName(texture, *body.instance, "face", 1);
    lfmRegistOverride({});
    ASSERT_TRUE(texture);
    // The callback's search, then the image loader's own search of the colour image (its
    // extensions leave "dgt" out) and of the alpha image.
    const std::vector<std::string> expected{
        "chr/a/face",       "chr/a/face.dgt",   "chr/a/face.dgi",   "chr/a/face.png",
        "chr/a/face",       "chr/a/face.dgi",   "chr/a/face.png",   "chr/a/face_a",
        "chr/a/face_a.dgi", "chr/a/face_a.png", "chr/a/face_a.jpg", "chr/a/face_a.jpeg",
        "chr/a/face_a.bmp"};
    EXPECT_EQ(pack->asked, expected);
}

TEST_F(ObjectLoadTest, GroupListsGoToTheInstanceAndAssignCopiesThem) {
    writeModel("chr/a/body.dgo");
    writeBesideExecutable("se/voice.prp", seGroupFile({{"@se0", {{"count", "0"}}}}));
    writeBesideExecutable("se/hit.prp", seGroupFile({{"@se0", {{"count", "0"}}}}));
    writeBesideExecutable("se/step.prp", seGroupFile({{"@se0", {{"count", "0"}}}}));
    System& system = startSystem();
    Da3dObject object;
    // step's type id is 0; the literal's own 0 ends the list.
    const char16_t text[] = u"se/voice\0\2se/hit\0\1se/step\0\0";
    // Each name is followed by a NUL and one character holding its type id; voice gets 2 and hit
    // gets 1.
    Da3dObject::loadWithSeGroups(text, system, object, u"chr/a/body");
    const L3D_SEGROUPLIST& groups = object.instance->seGroups;
    ASSERT_EQ(groups.count, 3u);
    const uint32_t types[] = {2, 1, 0};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(groups.groups[i]->typeId, types[i]);
        EXPECT_EQ(groups.groups[i]->refCount, 1u) << "the list's own references went";
    }

    Da3dObject copy;
    // The copy shares the model data, the directory and the same group pointers but gets its own
    // instance, so each group is now referenced by both instances.
    Da3dObject::assign(object, copy);
    EXPECT_EQ(copy.data, object.data);
    ASSERT_TRUE(copy.instance);
    EXPECT_NE(copy.instance, object.instance);
    EXPECT_EQ(copy.instance->context.resource, object.instance->context.resource);
    ASSERT_EQ(copy.instance->seGroups.count, 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.instance->seGroups.groups[i], groups.groups[i]);
        EXPECT_EQ(groups.groups[i]->refCount, 2u);
    }
}

TEST_F(ObjectLoadTest, MissingModelsAreReportedAndTopLevelModelsAreFatal) {
    writeModel("body.dgo");
    System& system = startSystem();
    Da3dObject object;
    // "chr/a/none.dgo" was never written, so the load reports it and throws FatalReport.
    EXPECT_THROW(Da3dObject::load(u"chr/a/none", object, system, {}), FatalReport);
    EXPECT_TRUE(reported(0,
                         u"Error: [Da3dObject::load]  Object Data \"chr/a/none.dgo\" isn't "
                         u"exist."));
    // "body.dgo" exists but has no directory part, and loading it throws LExceptGame before any
    // instance is made.
    EXPECT_THROW(Da3dObject::load(u"body", object, system, {}), LExceptGame);
    EXPECT_FALSE(object.instance);
}

}  // namespace
}  // namespace tessera::test
