// The sections of the whole model: shader options, texture areas and the dropped old sections.
#include <functional>
#include <string>
#include <vector>

#include "foundation/pack/field_readers.h"
#include "model3d/L3DObjectData.h"
#include "tests/model3d/model_fixture.h"
#include "tools/writers/model_writer.h"

namespace {

using namespace tools::writers;

// Written after each section under test and read back once the loader returns, so a loader that
// reads too many or too few bytes of its own section fails the check.
constexpr uint32_t kSectionSentinel = 0x5E471E11;
// The pool every case refers into: "arm" at 0, "skin" at 4, "tex.dds" at 9, "glow.dds" at 17.
const std::string kSectionNamePool = std::string("arm\0skin\0tex.dds\0glow.dds", 25);

// One option of each kind, with every field set so that a misread one shows.
std::vector<ModelShaderOption> everyKind() {
    // Built in the order 0 to 5, then 10; the first test walks the list by position and relies on
    // this order.
    std::vector<ModelShaderOption> options;
    for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 10u}) {
        ModelShaderOption option;
        option.kind = kind;
        option.colour1 = {0.1f, 0.2f, 0.3f, 0.4f};
        option.colour2 = {0.5f, 0.6f, 0.7f, 0.8f};
        // modelRef takes an offset and a length into kSectionNamePool: (9, 7) is "tex.dds" and
        // (17, 8) is "glow.dds".
        option.texture1 = modelRef(9, 7);
        option.texture2 = modelRef(17, 8);
        option.factor1 = 2.5f;
        option.factor2 = 3.5f;
        option.furVector = {1.0f, -1.0f, 0.25f};
        // The writer's part name comes back as the reader's materialName, and the writer's
        // material name as alternativeName, as the first test checks with "arm" and "skin".
        option.partName = modelRef(0, 3);
        option.materialName = modelRef(4, 4);
        // Tied to the kind, like extraWord below, so an option whose fields were taken from
        // another record's place shows a wrong number.
        option.flags = 5 + kind;
        option.value = 1.25f;
        option.block = {9.0f, 8.0f, 7.0f, 6.0f};
        option.extraWord = 100 + kind;
        options.push_back(option);
    }
    return options;
}

// Each case calls write(), runs a loader on file_, then calls expectSentinel(); cases that loop
// close file_ before the next write() opens a new stream.
class ObjectSections : public ModelReaderTest {
protected:
    // Writes the pool, then what `body` writes, then the sentinel and room for one more
    // record (so that a short bad record fails for its own fault, not for its size), and
    // opens it.
    template <class Body>
    void write(Body body) {
        ScrambledFieldWriter out;
        out.string(kSectionNamePool);
        body(out);
        out.u32(kSectionSentinel);
        out.bytes(std::string(80, '\0'));
        open(out.data());
        // The pool is read first so the loaders can resolve references against it; file_ is then
        // at the first byte of the body.
        pool_ = l3dReadModelPool(file_, poolText_);
    }
    void expectSentinel() { EXPECT_EQ(lfmReadU32(file_), kSectionSentinel); }

    mirel::DString poolText_;
    L3DModelPool pool_;
    // Reused across the loop cases below, which expect Count() to be 1 after every load, so they
    // count on each load leaving only the options it has just read.
    mirel::DList<L3D_RENDERER_SHADEROPT> options_;
};

TEST_F(ObjectSections, EveryShaderKindReadsItsOwnFieldsAndTheCommonOnes) {
    write([](ScrambledFieldWriter& out) { writeModelShaderOptions(out, 16, everyKind()); });
    // Version 16 on both sides, so every version-dependent field is present.
    L3DObjectData::_LoadShader(file_, 16, pool_, options_);
    expectSentinel();
    ASSERT_EQ(options_.Count(), 7u);

    auto it = options_._GetFirstNode();
    std::vector<uint32_t> kinds;
    for (; it != options_._GetEndNode(); it = it.Next()) {
        const L3D_RENDERER_SHADEROPT& option = *it.GetRef();
        SCOPED_TRACE(option.shaderType);
        kinds.push_back(option.shaderType);
        EXPECT_EQ(refText(option.materialName), "arm");
        EXPECT_EQ(refText(option.alternativeName), "skin");
        // blendType comes from the written flags (5 + kind), edgeWidth from value, edgeColor from
        // block and addressFlag from extraWord (100 + kind).
        EXPECT_EQ(option.blendType, 5 + option.shaderType);
        EXPECT_EQ(option.edgeWidth, 1.25f);
        EXPECT_EQ(option.edgeColor[3], 6.0f);
        EXPECT_EQ(option.addressFlag, 100 + option.shaderType);
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 10}));

    it = options_._GetFirstNode();
    // Node 0 is kind 0, read as the normal option, which keeps colour2.
    auto* normal = dynamic_cast<L3D_RENDERER_SHADEROPT_NORMAL*>(it.GetRef().Get());
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->color2[3], 0.8f);
    // Two steps on is kind 2, the fur-light option: texture1 lands in textureName and factor1 in
    // power.
    it = it.Next().Next();
    auto* fur = dynamic_cast<L3D_RENDERER_SHADEROPT_FURLIGHT*>(it.GetRef().Get());
    ASSERT_NE(fur, nullptr);
    EXPECT_EQ(refText(fur->textureName), "tex.dds");
    EXPECT_EQ(fur->power, 2.5f);
    EXPECT_EQ(fur->furVector[2], 0.25f);
    // Three steps further is kind 5, which also keeps texture2 and factor2.
    it = it.Next().Next().Next();
    auto* texFur = dynamic_cast<L3D_RENDERER_SHADEROPT_TEXFURLIGHT*>(it.GetRef().Get());
    ASSERT_NE(texFur, nullptr);
    EXPECT_EQ(refText(texFur->textureName2), "glow.dds");
    EXPECT_EQ(texFur->factor2, 3.5f);
    EXPECT_EQ(texFur->furVector[1], -1.0f);
    // The last node is kind 10, which keeps both colours and both textures.
    it = it.Next();
    auto* map3 = dynamic_cast<L3D_RENDERER_SHADEROPT_MAP3*>(it.GetRef().Get());
    ASSERT_NE(map3, nullptr);
    EXPECT_EQ(map3->color1[0], 0.1f);
    EXPECT_EQ(refText(map3->textureName1), "tex.dds");
    EXPECT_EQ(refText(map3->textureName2), "glow.dds");
}

TEST_F(ObjectSections, FlagsAndExtraWordDependOnTheVersion) {
    struct Case {
        uint32_t version;
        uint32_t flagsWritten;
        uint32_t flags;
        uint32_t extraWord;
    };
    // Below version 3 a written 200 reads back as 1 and a written 0 as 0; from version 3 on the
    // flags are kept as written; the extra word is read only from version 14 and reads as 0 before
    // that.
    const Case cases[] = {
        {0, 200, 1, 0},
        {2, 200, 1, 0},
        {2, 0, 0, 0},
        {3, 200, 200, 0},
        {13, 7, 7, 0},
        {14, 7, 7, 77},
        {16, 0x10000, 0x10000, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ModelShaderOption option;
        option.kind = 3;
        option.flags = c.flagsWritten;
        option.extraWord = 77;
        write(
            [&](ScrambledFieldWriter& out) { writeModelShaderOptions(out, c.version, {option}); });
        L3DObjectData::_LoadShader(file_, c.version, pool_, options_);
        expectSentinel();
        ASSERT_EQ(options_.Count(), 1u);
        EXPECT_EQ(options_._GetFirstRef()->blendType, c.flags);
        EXPECT_EQ(options_._GetFirstRef()->addressFlag, c.extraWord);
        // write() opens a new stream, so the previous one is closed first.
        file_.Close();
    }
}

TEST_F(ObjectSections, BadSectionsStopWithTheirTexts) {
    struct Case {
        const char* what;
        uint32_t version;
        std::vector<ModelShaderOption> options;
        std::string text;
    };
    ModelShaderOption kind7;
    kind7.kind = 7;
    ModelShaderOption pastPool;
    pastPool.kind = 3;
    // Offset 20 plus length 6 ends at 26, one byte past the 25-byte pool.
    pastPool.materialName = modelRef(20, 6);
    const Case cases[] = {
        {"kind 7", 16, {kind7}, sjis("[L3DObjectData::_LoadShader] 未対応のシェーダタイプ(7)\n")},
        {"version 17",
         17,
         {},
         sjis("[L3DObjectData::_LoadShader] サポートしていないバージョン(17)\n")},
        {"reference past the pool", 16, {pastPool}, readFailedText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the text logged by this case is compared, not what earlier cases left in the log.
        const size_t before = log_.text().size();
        // Every stream is written for version 16; the "version 17" case differs only in what the
        // loader is told, so it must fail on the version alone.
        write([&](ScrambledFieldWriter& out) { writeModelShaderOptions(out, 16, c.options); });
        EXPECT_THROW(L3DObjectData::_LoadShader(file_, c.version, pool_, options_), LExceptGame);
        EXPECT_EQ(log_.text().substr(before), c.text);
        file_.Close();
    }
}

// Both loaders get a count that the bytes after it cannot hold, and each must fail with the
// short-read text instead of trying to read that many records.
TEST_F(ObjectSections, CountsBeyondTheFileFailBeforeAnyAllocation) {
    mirel::DList<L3D_OBJDATA_TEXAREA> areas;
    const std::function<void()> loaders[] = {
        [&] { L3DObjectData::_LoadShader(file_, 16, pool_, options_); },
        [&] { L3DObjectData::_LoadTexArea(file_, 16, pool_, areas); },
    };
    for (const auto& load : loaders) {
        const size_t before = log_.text().size();
        // 0x40000000 records, followed only by the sentinel and 80 zero bytes.
        write([](ScrambledFieldWriter& out) { out.u32(0x40000000); });
        EXPECT_THROW(load(), LExceptGame);
        EXPECT_EQ(log_.text().substr(before), readFailedText());
        file_.Close();
    }
}

TEST_F(ObjectSections, TextureAreasAreListedInFileOrder) {
    ModelTexArea first;
    first.areaName = modelRef(4, 4);
    first.partName = modelRef(0, 3);
    first.textureName = modelRef(9, 7);
    first.u = 0.25f;
    first.height = 0.5f;
    ModelTexArea second;
    second.areaName = modelRef(17, 8);
    second.v = 0.75f;
    write([&](ScrambledFieldWriter& out) { writeModelTexAreas(out, {first, second}); });
    mirel::DList<L3D_OBJDATA_TEXAREA> areas;
    L3DObjectData::_LoadTexArea(file_, 16, pool_, areas);
    expectSentinel();
    ASSERT_EQ(areas.Count(), 2u);
    const L3D_OBJDATA_TEXAREA& a = *areas._GetFirstRef();
    EXPECT_EQ(refText(a.areaName), "skin");
    EXPECT_EQ(refText(a.partName), "arm");
    EXPECT_EQ(refText(a.materialName), "<none>");
    EXPECT_EQ(refText(a.textureName), "tex.dds");
    EXPECT_EQ(a.u, 0.25f);
    // width was not set either, and it reads as 1.0.
    EXPECT_EQ(a.width, 1.0f);
    EXPECT_EQ(a.height, 0.5f);
    // The second node holds the second area written.
    const L3D_OBJDATA_TEXAREA& b = *areas._GetFirstNode().Next().GetRef();
    EXPECT_EQ(refText(b.areaName), "glow.dds");
    EXPECT_EQ(b.v, 0.75f);
}

TEST_F(ObjectSections, AnEmptySectionLeavesAnEmptyList) {
    // Both sections are written back to back and read in the same order, so the sentinel is
    // reached only if each empty section is consumed exactly.
    write([](ScrambledFieldWriter& out) {
        writeModelShaderOptions(out, 16, {});
        writeModelTexAreas(out, {});
    });
    mirel::DList<L3D_OBJDATA_TEXAREA> areas;
    L3DObjectData::_LoadShader(file_, 16, pool_, options_);
    L3DObjectData::_LoadTexArea(file_, 16, pool_, areas);
    expectSentinel();
    EXPECT_EQ(options_.Count(), 0u);
    EXPECT_EQ(areas.Count(), 0u);
}

// Each version writes the old sections that version carries, and skipping them must end exactly at
// the sentinel.
TEST_F(ObjectSections, OldSectionsAreSkippedExactlyForTheirVersions) {
    for (uint32_t version : {0u, 3u, 4u, 5u, 6u, 7u, 16u}) {
        SCOPED_TRACE(version);
        write([&](ScrambledFieldWriter& out) { writeModelOldSections(out, version); });
        L3DObjectData::_SkipOldSections(file_, version);
        expectSentinel();
        file_.Close();
    }
}

TEST(ModelWriter, AReferenceIsThreeScrambledWords) {
    ScrambledFieldWriter out;
    writeModelRef(out, {1, 2, 3});
    // 01 00 00 00 02 00 00 00 03 00 00 00, each byte XORed with its position.
    EXPECT_EQ(out.data(), std::string("\x01\x01\x02\x03\x06\x05\x06\x07\x0B\x09\x0A\x0B", 12));
}

}  // namespace
