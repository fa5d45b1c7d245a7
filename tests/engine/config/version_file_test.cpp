#include <gtest/gtest.h>

#include "engine/config/config.h"
#include "tests/framework/support/file_fixture.h"
#include "tests/framework/support/report_capture.h"

namespace tessera::test {
namespace {

class VersionFile : public FrameworkFiles {};

// A missing or short file is named by its system path (a short one with where the read began)
// before the fatal report.
TEST_F(VersionFile, BigEndianNumberOrFatalReport) {
    const std::string shortFile = executableFolder() + "/ver";
    const std::u16string onDisk(shortFile.begin(), shortFile.end());
    const struct {
        const char* name;
        const char* bytes;  // null: no file
        size_t size;
        uint32_t version;
        std::u16string report;
        int level;
        std::u16string named;  // the message before the report; empty for none
    } cases[] = {
        // in this order: the file is written by the later cases
        {"missing", nullptr, 0, UINT32_MAX,
         u"Error: [File::create] \"" + onDisk + u"\"を開けません。", PEL_REPORT_ERROR, u""},
        {"three bytes", "\x00\x01\x02", 3, UINT32_MAX,
         u"Error: [File::readU32] ファイル操作でエラーが発生しました。", PEL_REPORT_ERROR,
         u"Message: [File::readU32] \"" + onDisk +
             u"\": reading 4 bytes at offset 0 failed (file of 3 bytes)"},
        {"four bytes", "\x00\x01\x02\x03", 4, 0x00010203u,
         u"Message: [Config::init] game version is \"66051\"", PEL_REPORT_MESSAGE, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCapture capture(ReportCapture::Fatal::Return);
        if (c.bytes) writeBesideExecutable("ver", std::string(c.bytes, c.size));
        Config config;
        config.readVersion();
        EXPECT_EQ(config.gameVersion, c.version);
        const auto& entries = ReportCapture::entries();
        ASSERT_EQ(entries.size(), c.named.empty() ? 1u : 2u);
        if (!c.named.empty()) {
            EXPECT_EQ(entries[0].text, c.named);
        }
        EXPECT_EQ(entries.back().level, c.level);
        EXPECT_EQ(entries.back().text, c.report);
    }
}

TEST(WindowClass, SuffixCarriesTheScriptName) {
    EXPECT_EQ(windowClassSuffix(u"GAME"), u"TAVORIN_ENGINE_GAME");
    EXPECT_EQ(windowClassSuffix(u""), u"TAVORIN_ENGINE_");
}

}  // namespace
}  // namespace tessera::test
