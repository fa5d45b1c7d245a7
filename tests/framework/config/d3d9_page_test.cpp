// The video page over adapter profiles: format choices, the usable modes, loading and saving
// the video keys, the page's controls and the report's video block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/config/d3d9_page.h"
#include "tests/framework/config/config_fixture.h"

namespace {

using namespace platform::d3d9;
using platform::window::DialogControlKind;
using platform::window::HeadlessDialogToolkit;

// The start-up configuration's mode table.
const PEL_D3D9_MODE kStartupModes[] = {
    {0, 1280, 960, 0}, {0, 1280, 1024, 0}, {0, 1024, 768, 0}, {0, 800, 600, 0}, {0, 640, 480, 0},
    {1, 1280, 960, 0}, {1, 1280, 1024, 0}, {1, 1024, 768, 0}, {1, 800, 600, 0}, {1, 640, 480, 0},
    {2, 1280, 960, 0}, {2, 1024, 768, 0},  {2, 800, 600, 0},  {2, 640, 480, 0}};
// Mode rows read as {kind, width, height, 0}, where kind 0 is full-screen 32-bit, 1 is full-screen
// 16-bit and 2 is a window, as the later listings show; 14 is the row count, 5 + 5 + 4.
const PEL_D3D9_REQUIREMENTS kVideoRequirements{kStartupModes, 14, 1024, true};

// Starts from the software profile and changes only the description and driver version, so every
// test adapter shares its modes and formats.
AdapterProfile testAdapter() {
    AdapterProfile profile = softwareAdapterProfile();
    std::strcpy(profile.identifier.Description, "Test GPU");
    profile.identifier.DriverVersion =
        (LARGE_INTEGER{6} << 48) | (LARGE_INTEGER{14} << 32) | (10 << 16) | 4;
    return profile;
}

// Removes every display mode of that size whatever its format, leaving the rest in order.
AdapterProfile withoutMode(AdapterProfile profile, UINT width, UINT height) {
    std::erase_if(profile.modes, [&](const D3DDISPLAYMODE& mode) {
        return mode.Width == width && mode.Height == height;
    });
    return profile;
}

// Drops DXT1, DXT3 and DXT5 support, leaving no compressed texture format.
AdapterProfile withoutDxt(AdapterProfile profile) {
    std::erase_if(profile.formats, [](const FormatSupport& format) {
        return format.format == D3DFMT_DXT1 || format.format == D3DFMT_DXT3 ||
               format.format == D3DFMT_DXT5;
    });
    return profile;
}

// A 16-bit display: R5G6B5 desktop and modes, 16-bit textures, D16 depth; DXT5 on request.
AdapterProfile sixteenBitAdapter(bool dxt5) {
    AdapterProfile profile = testAdapter();
    profile.desktop.Format = D3DFMT_R5G6B5;
    // Every mode becomes 16-bit, so the profile has no 32-bit full-screen rows.
    for (D3DDISPLAYMODE& mode : profile.modes) mode.Format = D3DFMT_R5G6B5;
    profile.deviceTypes = {{D3DFMT_R5G6B5, D3DFMT_R5G6B5}};
    profile.formats = {{D3DRTYPE_TEXTURE, D3DFMT_A1R5G5B5, 0},
                       {D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, 0},
                       {D3DRTYPE_SURFACE, D3DFMT_R5G6B5, D3DUSAGE_RENDERTARGET},
                       {D3DRTYPE_SURFACE, D3DFMT_D16, D3DUSAGE_DEPTHSTENCIL}};
    // DXT5 is the only compressed format this profile can offer.
    if (dxt5) profile.formats.push_back({D3DRTYPE_TEXTURE, D3DFMT_DXT5, 0});
    // Only D16, which is what the depth pick returns for R5G6B5.
    profile.depthFormats = {D3DFMT_D16};
    return profile;
}

class VideoPage : public tessera::test::ConfigDialogTest {
protected:
    // Finalises the module first, then removes the creation override, so the next test starts with
    // neither.
    void TearDown() override {
        pelD3d9Finalize();
        setDirect3DCreate9Override(nullptr);
        ConfigDialogTest::TearDown();
    }

    // Starts the module over these adapters; no adapters at all: no Direct3D.
    void useAdapters(std::vector<AdapterProfile> adapters, bool present = true) {
        // Finalises first so that initialising again goes through the new override. The lambda
        // holds its own copy of adapters, which outlives this call; with present false it returns
        // nullptr, as if Direct3D were missing.
        pelD3d9Finalize();
        setDirect3DCreate9Override([adapters, present](UINT) -> IDirect3D9* {
            if (!present) return nullptr;
            Direct3DConfig config;
            config.adapters = adapters;
            return new IDirect3D9(config);
        });
        pelD3d9Initialize();
    }

    // Runs the dialog with the video page; `steps` act on the shown dialog (hidden without).
    PEL_STATUS run(std::vector<HeadlessDialogToolkit::Step> steps = {}) {
        // The page is added on every call because each run empties the dialog's page list. The
        // dialog is shown only when steps are given, and they are queued before it starts.
        pelD3d9ConfigAddPage(&settings, &dialog, &kVideoRequirements);
        for (auto& step : steps) toolkit.then(step);
        // PEL_OK when accepted, PEL_E_IO when cancelled.
        return pelMswConfigRunWith(&dialog, !steps.empty(), toolkit);
    }

    // The video block of the logged report.
    std::u16string videoReport() const {
        // Uses the last information report and cuts from the video separator to its end; "(none)"
        // when there is no report or no video block.
        const std::vector<std::u16string> logged = reports(PEL_REPORT_INFORMATION);
        if (logged.empty()) return u"(none)";
        const size_t at = logged.back().find(u"-----\r\nVideo Setting");
        return at == std::u16string::npos ? u"(none)" : logged.back().substr(at);
    }

    // Counts warning reports that contain text; each report adds at most one.
    size_t warnings(std::u16string_view text) const {
        size_t count = 0;
        for (const std::u16string& warning : reports(PEL_REPORT_WARNING))
            count += warning.find(text) != std::u16string::npos;
        return count;
    }

    // Combos count from 0 in creation order: 0 adapter, 1 mode, 2 multisampling, as the tests use
    // them.
    PEL_MSW_CONTROL combo(HeadlessDialogToolkit& t, int n) {
        return t.nth(t.modalWindow(), DialogControlKind::Combo, n);
    }
    // Check boxes: 0 texture compression, 1 no flip.
    PEL_MSW_CONTROL check(HeadlessDialogToolkit& t, int n) {
        return t.nth(t.modalWindow(), DialogControlKind::Check, n);
    }
    // Tab 1 is the video page; tab 0 is the information tab.
    static void showVideoTab(HeadlessDialogToolkit& t) {
        ASSERT_TRUE(t.selectTab(t.nth(t.modalWindow(), DialogControlKind::Tab, 0), 1));
    }
    static void clickOk(HeadlessDialogToolkit& t) { ASSERT_TRUE(t.click(t.find(0, u"OK"))); }

    // Filled in by the page during each run; tests read it afterwards.
    PEL_D3D9_SETTINGS settings{};
};

// The display-format pick takes the mode kind and then the adapter: on the software adapter, kinds
// 0 and 2 give X8R8G8B8 and kind 1 has no format, while the 16-bit adapter has R5G6B5 only for
// kind 1. The depth pick takes the adapter and then the format, and the texture and compression
// queries take the format and then the adapter, so compression fails on adapter 1 and succeeds on
// adapter 2, which adds DXT5.
TEST_F(VideoPage, FormatChoicesOnTheSoftwareAndSixteenBitProfiles) {
    useAdapters({testAdapter(), sixteenBitAdapter(false), sixteenBitAdapter(true)});
    EXPECT_EQ(pelD3d9PickDisplayFormat(0, 0), D3DFMT_X8R8G8B8);
    EXPECT_EQ(pelD3d9PickDisplayFormat(1, 0), D3DFMT_UNKNOWN);
    EXPECT_EQ(pelD3d9PickDisplayFormat(2, 0), D3DFMT_X8R8G8B8);
    EXPECT_EQ(pelD3d9PickDepthFormat(0, D3DFMT_X8R8G8B8), D3DFMT_D24X8);
    EXPECT_EQ(pelD3d9PickTextureFormat(D3DFMT_X8R8G8B8, 0), D3DFMT_A8R8G8B8);
    EXPECT_EQ(pelD3d9PickAlphaTextureFormat(D3DFMT_X8R8G8B8, 0), D3DFMT_A8R8G8B8);
    EXPECT_TRUE(pelD3d9CanCompressTextures(D3DFMT_X8R8G8B8, 0));
    EXPECT_TRUE(pelD3d9HasVertexShader20(0));
    EXPECT_TRUE(pelD3d9HasPixelShader20(0));
    EXPECT_TRUE(
        pelD3d9CheckMultisample(0, D3DFMT_X8R8G8B8, true, static_cast<D3DMULTISAMPLE_TYPE>(4)));

    EXPECT_EQ(pelD3d9PickDisplayFormat(0, 1), D3DFMT_UNKNOWN);
    EXPECT_EQ(pelD3d9PickDisplayFormat(1, 1), D3DFMT_R5G6B5);
    EXPECT_EQ(pelD3d9PickDepthFormat(1, D3DFMT_R5G6B5), D3DFMT_D16);
    EXPECT_EQ(pelD3d9PickTextureFormat(D3DFMT_R5G6B5, 1), D3DFMT_A1R5G5B5);
    EXPECT_EQ(pelD3d9PickAlphaTextureFormat(D3DFMT_R5G6B5, 1), D3DFMT_A4R4G4B4);
    EXPECT_FALSE(pelD3d9CanCompressTextures(D3DFMT_R5G6B5, 1));
    EXPECT_TRUE(pelD3d9CanCompressTextures(D3DFMT_R5G6B5, 2));

    // Format classes follow the mode kinds' numbering: a 32-bit format is class 0, a 16-bit one
    // class 1.
    EXPECT_EQ(pelD3d9FormatClass(D3DFMT_A2R10G10B10), 0u);
    EXPECT_EQ(pelD3d9FormatClass(D3DFMT_X1R5G5B5), 1u);
    // Stored value 0 means no multisampling and 15 means 16 samples; 16 is out of range and
    // rejected.
    D3DMULTISAMPLE_TYPE type{};
    EXPECT_TRUE(pelD3d9GetMultisampleType(0, &type));
    EXPECT_EQ(type, D3DMULTISAMPLE_NONE);
    EXPECT_TRUE(pelD3d9GetMultisampleType(15, &type));
    EXPECT_EQ(type, D3DMULTISAMPLE_16_SAMPLES);
    EXPECT_FALSE(pelD3d9GetMultisampleType(16, &type));

    // With no Direct3D, every query gives the empty answer.
    useAdapters({}, false);
    EXPECT_EQ(pelD3d9PickDisplayFormat(2, 0), D3DFMT_UNKNOWN);
    EXPECT_FALSE(pelD3d9CanCompressTextures(D3DFMT_X8R8G8B8, 0));
    EXPECT_FALSE(pelD3d9HasVertexShader20(0));
}

// The index counts only the requirement rows the adapter can use, in table order. Window rows need
// no matching display mode.
TEST_F(VideoPage, TheIndexThUsableEntry) {
    useAdapters({testAdapter(), withoutMode(testAdapter(), 1280, 960), sixteenBitAdapter(false)});
    struct Case {
        uint32_t adapter, index;
        bool usable;
        PEL_D3D9_MODE mode;
    };
    // Adapter 0 has 5 full-screen rows and 4 window rows, so 9 is past the end; adapter 1 loses
    // one full-screen row, so its window rows start at 4; adapter 3 does not exist.
    const Case cases[] = {
        {0, 0, true, {0, 1280, 960, 0}},
        {0, 4, true, {0, 640, 480, 0}},
        // No 16-bit modes: the window rows follow.
        {0, 5, true, {2, 1280, 960, 0}},
        {0, 8, true, {2, 640, 480, 0}},
        {0, 9, false, {}},
        // Without a 1280 x 960 display mode only the window row of that size is left.
        {1, 0, true, {0, 1280, 1024, 0}},
        {1, 4, true, {2, 1280, 960, 0}},
        // 16-bit only: the 16-bit rows; the window rows use the R5G6B5 desktop.
        {2, 0, true, {1, 1280, 960, 0}},
        {2, 5, true, {2, 1280, 960, 0}},
        {3, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " index " << c.index);
        PEL_D3D9_MODE mode{};
        // ASSERT stops the test if usability differs, so mode fields are compared only for rows
        // that matched.
        ASSERT_EQ(pelD3d9CheckAdapter(&mode, &kVideoRequirements, c.adapter, c.index), c.usable);
        if (!c.usable) continue;
        EXPECT_EQ(mode.kind, c.mode.kind);
        EXPECT_EQ(mode.width, c.mode.width);
        EXPECT_EQ(mode.height, c.mode.height);
    }
    // A minimum texture size beyond the adapter's maximum rules the adapter out.
    PEL_D3D9_REQUIREMENTS huge = kVideoRequirements;
    // Even index 0 fails, so the whole adapter is out rather than some of its rows.
    huge.minTextureSize = 8192;
    PEL_D3D9_MODE mode{};
    EXPECT_FALSE(pelD3d9CheckAdapter(&mode, &huge, 0, 0));
}

// videoNo records the position among the adapters, and the hidden second run loads adapter 1 back
// with it.
TEST_F(VideoPage, SecondOfTwoIdenticalAdaptersIsSavedAndFoundAgain) {
    useAdapters({testAdapter(), testAdapter()});
    EXPECT_EQ(run({[&](HeadlessDialogToolkit& t) {
                  showVideoTab(t);
                  const PEL_MSW_CONTROL adapters = combo(t, 0);
                  ASSERT_EQ(t.control(adapters)->items.size(), 2u);
                  EXPECT_EQ(t.control(adapters)->items.text(1), u"Test GPU");
                  ASSERT_TRUE(t.select(adapters, 1));
                  ASSERT_TRUE(t.select(combo(t, 1), 6));  // Window 1024x768
                  ASSERT_TRUE(t.click(check(t, 1)));      // no flip
                  clickOk(t);
              }}),
              PEL_OK);
    // videoColor stores the mode kind, 2 for a window; multisampling and compression stay 0
    // because they were not touched.
    EXPECT_EQ(setting(u"Config", u"videoGuid"), u"7e55e4a9_4c0fd3d9_115e319a_1602b7a");
    EXPECT_EQ(setting(u"Config", u"videoNo"), u"1");
    EXPECT_EQ(setting(u"Config", u"videoColor"), u"2");
    EXPECT_EQ(setting(u"Config", u"videoWidth"), u"1024");
    EXPECT_EQ(setting(u"Config", u"videoHeight"), u"768");
    EXPECT_EQ(setting(u"Config", u"videoMultisample"), u"0");
    EXPECT_EQ(setting(u"Config", u"videoCompress"), u"0");
    EXPECT_EQ(setting(u"Config", u"videoNoFlip"), u"1");
    EXPECT_EQ(setting(u"Config", u"videoCompatible"), u"0");

    // A hidden run loads the saved keys: NO_FLIP comes from the ticked box, and no fallback
    // warning is logged.
    EXPECT_EQ(run(), PEL_OK);
    EXPECT_EQ(settings.adapter, 1u);
    EXPECT_EQ(settings.flags, PEL_D3D9_VALID | PEL_D3D9_NO_FLIP);
    EXPECT_EQ(settings.mode.kind, 2u);
    EXPECT_EQ(settings.mode.width, 1024u);
    EXPECT_EQ(warnings(u"有効なビデオの設定"), 0u);
}

// The single adapter lacks 1280x1024, and each saved set fails to match it: a missing GUID, a
// full-screen mode it lacks, videoNo past its one adapter, or another GUID. Each falls back to the
// first mode, 1280x960, with one warning, dropping the saved compression and multisampling.
TEST_F(VideoPage, SavedSettingsThatNoLongerFitGiveTheDefaultsWithAWarning) {
    struct Case {
        const char* name;
        const char* keys;
    };
    const Case cases[] = {
        {"no videoGuid", "videoColor=0\r\nvideoWidth=1024\r\nvideoHeight=768\r\n"},
        {"mode the adapter lacks",
         "videoGuid=7e55e4a9_4c0fd3d9_115e319a_1602b7a\r\nvideoColor=0\r\n"
         "videoWidth=1280\r\nvideoHeight=1024\r\nvideoMultisample=3\r\n"},
        {"no second adapter",
         "videoGuid=7e55e4a9_4c0fd3d9_115e319a_1602b7a\r\nvideoNo=1\r\nvideoColor=0\r\n"
         "videoWidth=1280\r\nvideoHeight=960\r\n"},
        {"other adapter",
         "videoGuid=1_2_3_4\r\nvideoColor=0\r\nvideoWidth=1280\r\n"
         "videoHeight=960\r\n"},
    };
    useAdapters({withoutMode(testAdapter(), 1280, 1024)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings(std::string("[Config]\r\ndefault=1\r\nvideoCompress=1\r\n") + c.keys);
        // Reports from the previous case are cleared so each case counts only its own warning.
        tessera::test::ReportCapture::entries().clear();
        ASSERT_EQ(run(), PEL_OK);
        EXPECT_EQ(warnings(u"Warning: [loadSetting] 有効なビデオの設定が見つかりません。\r\n"
                           u"デフォルトの設定を使用します。"),
                  1u);
        EXPECT_EQ(settings.flags, PEL_D3D9_VALID);
        EXPECT_EQ(settings.multisample, 0u);
        EXPECT_EQ(settings.mode.width, 1280u);
        EXPECT_EQ(settings.mode.height, 960u);
    }
    // Without the defaults' flag nothing is loaded and nothing is warned about.
    writeSettings("[Config]\r\n");
    tessera::test::ReportCapture::entries().clear();
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(warnings(u"有効なビデオの設定"), 0u);
}

// On a 1024×768 desktop the list offers every full-screen mode but only the windows that fit.
TEST_F(VideoPage, OnlyWindowsThatFitTheDesktopAreListed) {
    // With a 1024x768 desktop, full-screen rows are kept whatever their size, while the 1280x960
    // window is dropped; a window equal to the desktop counts as fitting.
    useAdapters({testAdapter()});
    toolkit.setDesktopSize(1024, 768);
    std::vector<std::u16string> listed;
    ASSERT_EQ(run({[&](HeadlessDialogToolkit& t) {
                  showVideoTab(t);
                  const platform::window::ComboItems& items = t.control(combo(t, 1))->items;
                  for (size_t i = 0; i < items.size(); ++i) listed.push_back(items.text(i));
                  clickOk(t);
              }}),
              PEL_OK);
    const std::vector<std::u16string> expected = {u"Fullscreen 32bpp 1280x960",
                                                  u"Fullscreen 32bpp 1280x1024",
                                                  u"Fullscreen 32bpp 1024x768",
                                                  u"Fullscreen 32bpp 800x600",
                                                  u"Fullscreen 32bpp 640x480",
                                                  u"Window 1024x768",
                                                  u"Window 800x600",
                                                  u"Window 640x480"};
    EXPECT_EQ(listed, expected);
}

// A saved window larger than the desktop becomes the largest listed window of its proportions
// that fits; a window that fits, or any window where the desktop is unknown, stays as saved.
TEST_F(VideoPage, ASavedWindowLargerThanTheDesktopBecomesTheLargestThatFits) {
    // A 1024x740 desktop is too short for 1024x768, so 1280x960 falls to 800x600, the next listed
    // window of the same 4:3 shape; a 0x0 desktop counts as unknown and leaves the saved size.
    const struct {
        int32_t desktopWidth, desktopHeight;
        uint32_t savedWidth, savedHeight;
        uint32_t width, height;
    } cases[] = {
        {1024, 768, 1280, 960, 1024, 768},
        {1024, 740, 1280, 960, 800, 600},  // a panel takes part of the screen
        {1024, 768, 800, 600, 800, 600},
        {0, 0, 1280, 960, 1280, 960},
    };
    useAdapters({testAdapter()});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktopWidth << "x" << c.desktopHeight);
        toolkit.setDesktopSize(c.desktopWidth, c.desktopHeight);
        writeSettings(
            "[Config]\r\ndefault=1\r\nvideoGuid=7e55e4a9_4c0fd3d9_115e319a_1602b7a\r\n"
            "videoColor=2\r\nvideoWidth=" +
            std::to_string(c.savedWidth) + "\r\nvideoHeight=" + std::to_string(c.savedHeight) +
            "\r\n");
        // Every case keeps the window kind and the VALID flag; only the size may change.
        ASSERT_EQ(run(), PEL_OK);
        EXPECT_EQ(settings.flags & PEL_D3D9_VALID, PEL_D3D9_VALID);
        EXPECT_EQ(settings.mode.kind, PEL_D3D9_WINDOW);
        EXPECT_EQ(settings.mode.width, c.width);
        EXPECT_EQ(settings.mode.height, c.height);
    }
}

// Switching adapters selects the first mode of the new list. When that mode is the same as before
// (1280x960), multisampling stays at 3; when the second adapter lacks 1280x960, its first mode is
// 1280x1024 and multisampling goes back to 0.
TEST_F(VideoPage, AdapterSwitchSelectsItsFirstModeAndResetsMultisamplingWhenItDiffers) {
    struct Case {
        const char* name;
        AdapterProfile second;
        uint32_t width, height, multisample;
    };
    const Case cases[] = {
        {"same first mode", testAdapter(), 1280, 960, 3},
        {"other first mode", withoutMode(testAdapter(), 1280, 960), 1280, 1024, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useAdapters({testAdapter(), c.second});
        PEL_MSW_CONTROL multisample = 0;
        ASSERT_EQ(run({[&](HeadlessDialogToolkit& t) {
                      showVideoTab(t);
                      multisample = combo(t, 2);
                      ASSERT_TRUE(t.select(multisample, 3));  // 4 samples
                      EXPECT_EQ(t.control(multisample)->items.text(3), u"4 samples");
                      ASSERT_TRUE(t.select(combo(t, 0), 1));
                      // The mode combo returns to its first item after the adapter changes.
                      EXPECT_EQ(t.control(combo(t, 1))->items.selection(), 0);
                      EXPECT_EQ(t.comboSelectedData(multisample),
                                static_cast<intptr_t>(c.multisample));
                      clickOk(t);
                  }}),
                  PEL_OK);
        EXPECT_EQ(settings.adapter, 1u);
        EXPECT_EQ(settings.mode.width, c.width);
        EXPECT_EQ(settings.mode.height, c.height);
        EXPECT_EQ(settings.multisample, c.multisample);
    }
}

// The box is enabled only when a DXT format works with the display format of the selected mode:
// the software profile has DXT1, and the 16-bit profile qualifies only with DXT5.
TEST_F(VideoPage, CompressBoxFollowsDxtForTheModesDisplayFormat) {
    struct Case {
        const char* name;
        AdapterProfile adapter;
        bool enabled;
    };
    const Case cases[] = {
        {"DXT1", testAdapter(), true},
        {"no DXT", withoutDxt(testAdapter()), false},
        {"16-bit without DXT", sixteenBitAdapter(false), false},
        {"16-bit with DXT5", sixteenBitAdapter(true), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useAdapters({c.adapter});
        ASSERT_EQ(run({[&](HeadlessDialogToolkit& t) {
                      showVideoTab(t);
                      const auto* compress = t.control(check(t, 0));
                      EXPECT_EQ(compress->text, u"テクスチャの圧縮を行う");
                      // Enabled tracks DXT support, while the box stays visible when disabled.
                      EXPECT_EQ(compress->enabled, c.enabled);
                      EXPECT_TRUE(compress->visible);
                      clickOk(t);
                  }}),
                  PEL_OK);
    }
}

// Defaults give full-screen 32-bit at 1280x960, with compression off but available. The second
// run's saved set shows a window as colour 0, stored multisample 3 as 4 samples, and compression
// kept on although the adapter has no DXT.
TEST_F(VideoPage, ReportTexts) {
    useAdapters({testAdapter()});
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(videoReport(),
              u"-----\r\nVideo Setting\r\n  Adaptor: Test GPU(6.14.10.4)\r\n"
              u"  Color: 32(Fullscreen)\r\n  Res: 1280 x 960\r\n  Multisample: 0\r\n"
              u"  Compress: No(Available)\r\n  NoFlip: No\r\n  Vshader: Available\r\n"
              u"  Pshader: Available\r\n  Compatible: No\r\n\r\n");

    writeSettings(
        "[Config]\r\ndefault=1\r\nvideoGuid=7e55e4a9_4c0fd3d9_115e319a_1602b7a\r\n"
        "videoColor=2\r\nvideoWidth=800\r\nvideoHeight=600\r\nvideoMultisample=3\r\n"
        "videoCompress=1\r\nvideoNoFlip=1\r\nvideoCompatible=1\r\n");
    useAdapters({withoutDxt(testAdapter())});
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(videoReport(),
              u"-----\r\nVideo Setting\r\n  Adaptor: Test GPU(6.14.10.4)\r\n"
              u"  Color: 0(Windowed)\r\n  Res: 800 x 600\r\n  Multisample: 4\r\n"
              u"  Compress: Yes(Not available)\r\n  NoFlip: Yes\r\n  Vshader: Available\r\n"
              u"  Pshader: Available\r\n  Compatible: Yes\r\n\r\n");

    // No adapter reaches the minimum texture size: no usable chip.
    AdapterProfile small = testAdapter();
    // Below the required texture size no adapter is usable, so the block holds one line and the
    // flags stay 0.
    small.caps.MaxTextureWidth = 512;
    useAdapters({small});
    ASSERT_EQ(run(), PEL_OK);
    EXPECT_EQ(videoReport(),
              u"-----\r\nVideo Setting\r\n  有効なグラフィックチップが見つかりません。\r\n\r\n");
    EXPECT_EQ(settings.flags, 0u);
}

// Without Direct3D the run still returns PEL_OK, but one warning is logged, the report says
// Direct3D9 is missing, and no video key is written.
TEST_F(VideoPage, WithoutDirect3DThePageWarnsAndSavesNothing) {
    useAdapters({}, false);
    ASSERT_EQ(run({[&](HeadlessDialogToolkit& t) {
                  showVideoTab(t);
                  // nth answers 0 here because the page created no adapter combo.
                  EXPECT_EQ(combo(t, 0), 0);
                  clickOk(t);
              }}),
              PEL_OK);
    EXPECT_EQ(warnings(u"Warning: [pluginOnInit] 使用可能なDirect3D9が見つかりません。\r\n"
                       u"最新のDirectXをインストールしてください。"),
              1u);
    EXPECT_EQ(videoReport(), u"-----\r\nVideo Setting\r\n  Direct3D9が見つかりません。\r\n\r\n");
    EXPECT_EQ(setting(u"Config", u"videoGuid"), u"(none)");
    EXPECT_EQ(settings.flags, 0u);
}

}  // namespace
