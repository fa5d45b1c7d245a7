// The Direct3D object over adapter profiles: queries, device creation and its failures.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d9/api/device.h"
#include "platform/d3d9/api/direct3d9.h"
#include "platform/os/processor_count.h"
#include "tests/platform/d3d9/device_fixture.h"

namespace tessera::test {
namespace {

// Builds the object straight from a config of adapter profiles instead of through Direct3DCreate9,
// so a test can choose its adapters; the caller owns the returned reference and must Release it.
IDirect3D9* makeDirect3D(std::vector<AdapterProfile> adapters) {
    Direct3DConfig config;
    config.adapters = std::move(adapters);
    return new IDirect3D9(std::move(config));
}

TEST(Direct3DCreate9, MakesTheSoftwareAdapterOnlyForSdk32) {
    // A version other than D3D_SDK_VERSION, such as 31, yields null. The accepted version gives a
    // single adapter, and a Release count of 0 shows the test held the only reference.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
}

TEST(Direct3DCreate9, OverrideCanSimulateMissingDirect3D) {
    // While the override is set, it decides what every Direct3DCreate9 call returns. Passing an
    // empty function restores normal creation, which the non-null result that follows confirms.
    setDirect3DCreate9Override([](UINT) { return nullptr; });
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    setDirect3DCreate9Override({});
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    d3d->Release();
}

TEST(Direct3DCreate9, DevicesDrawWithTheThreadsTheEnvironmentAsksFor) {
    // Each case pairs a TESSERA_THREADS value with the thread count devices should get. An
    // expected 0 stands for one thread per processor, and "0", the non-numeric "many" and an unset
    // variable all end there.
    struct Case {
        const char* threads;  // null: unset
        unsigned expected;
    } cases[] = {{"1", 1}, {"3", 3}, {"0", 0}, {"many", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads ? c.threads : "unset");
        if (c.threads)
            setenv("TESSERA_THREADS", c.threads, 1);
        else
            unsetenv("TESSERA_THREADS");
        IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
        // The variable is removed right after the object is made and before CreateDevice, yet the
        // device still reports the requested count, so the value is read when Direct3DCreate9
        // runs. Removing it here also keeps it out of later iterations and tests.
        unsetenv("TESSERA_THREADS");
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = windowedParameters(64, 64);
        IDirect3DDevice9* device = nullptr;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  D3D_OK);
        // 0: one per processor.
        EXPECT_EQ(device->rasterThreads(),
                  c.expected ? c.expected : platform::os::processorCount());
        device->Release();
        d3d->Release();
    }
}

TEST(SoftwareProfile, ReportsWhatTheRuntimeChecks) {
    IDirect3D9* d3d = makeDirect3D({softwareAdapterProfile()});
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.AdapterOrdinal, 0u);
    EXPECT_EQ(caps.DevCaps & 0x80400u, 0x80400u);
    EXPECT_EQ(caps.PrimitiveMiscCaps & 0x72u, 0x72u);
    EXPECT_TRUE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_SEPARATEALPHABLEND);
    EXPECT_EQ(caps.Caps & D3DCAPS_READ_SCANLINE, 0u);
    // No power-of-two, conditional non-power-of-two or square-only restriction is reported, so
    // textures such as the 13 x 7 ones of the fast-path tests can be created.
    EXPECT_EQ(caps.TextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL |
                                  D3DPTEXTURECAPS_SQUAREONLY),
              0u);
    EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    EXPECT_EQ(caps.MaxSimultaneousTextures, 4u);
    EXPECT_EQ(caps.VertexShaderVersion, 0xFFFE0200u);
    EXPECT_EQ(caps.PixelShaderVersion, 0xFFFF0200u);
    EXPECT_EQ(caps.MaxVertexShaderConst, 256u);
    // Only the HAL type is offered: REF is reported as not available, while an adapter ordinal
    // past the single adapter is an invalid call.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3DERR_INVALIDCALL);

    D3DDISPLAYMODE mode;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    // Modes are listed only for X8R8G8B8, five of them, enumerated in the order checked below;
    // index 5, one past the end, is an invalid call.
    ASSERT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8), 5u);
    EXPECT_EQ(d3d->GetAdapterModeCount(0, D3DFMT_R5G6B5), 0u);
    const UINT expected[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1280, 1024}};
    for (UINT i = 0; i < 5; ++i) {
        ASSERT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &mode), D3D_OK);
        EXPECT_EQ(mode.Width, expected[i][0]);
        EXPECT_EQ(mode.Height, expected[i][1]);
    }
    EXPECT_EQ(d3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 5, &mode), D3DERR_INVALIDCALL);
    d3d->Release();
}

TEST(SoftwareProfile, IdentifierIsStableBetweenObjects) {
    IDirect3D9* first = makeDirect3D({softwareAdapterProfile()});
    IDirect3D9* second = Direct3DCreate9(D3D_SDK_VERSION);
    D3DADAPTER_IDENTIFIER9 a, b;
    ASSERT_EQ(first->GetAdapterIdentifier(0, 0, &a), D3D_OK);
    ASSERT_EQ(second->GetAdapterIdentifier(0, 0, &b), D3D_OK);
    // An object built from the profile and one from Direct3DCreate9 report the same GUID and
    // description, so an identifier saved from one matches the other.
    EXPECT_EQ(std::memcmp(&a.DeviceIdentifier, &b.DeviceIdentifier, sizeof(GUID)), 0);
    EXPECT_STREQ(a.Description, b.Description);
    EXPECT_LT(std::strlen(a.Description), 256u);
    EXPECT_GT(std::strlen(a.Driver), 0u);
    first->Release();
    second->Release();
}

TEST(SoftwareProfile, FormatQueriesMatchTheRecommendation) {
    IDirect3D9* d3d = makeDirect3D({softwareAdapterProfile()});
    const auto X8 = D3DFMT_X8R8G8B8;
    struct Case {
        DWORD usage;
        D3DRESOURCETYPE type;
        D3DFORMAT format;
        bool accepted;
    };
    // Plain textures accept A8R8G8B8, X8R8G8B8, DXT1 and DXT3. Render-target textures accept only
    // A8R8G8B8, which is why the fast-path tests add an X8R8G8B8 render-target entry to their
    // profile. D24X8 is the only depth format accepted.
    const Case cases[] = {
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT1, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT3, true},
        {0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, false},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R8G8B8, false},
        {0, D3DRTYPE_TEXTURE, D3DFMT_R5G6B5, false},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4, false},
        {0, D3DRTYPE_TEXTURE, D3DFMT_A8B8G8R8, false},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8, true},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8B8G8R8, false},
        {D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_X8R8G8B8, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X8, true},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, X8, c.usage, c.type, c.format) == D3D_OK,
            c.accepted)
            << "format " << c.format << " usage " << c.usage;
    // With R5G6B5 as the adapter format, the query fails as not available even for a texture
    // format that is accepted under X8R8G8B8.
    EXPECT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, 0, D3DRTYPE_TEXTURE,
                                     D3DFMT_A8R8G8B8),
              D3DERR_NOTAVAILABLE);

    // The last argument is the windowed flag. The X8R8G8B8 display takes its own format in a
    // window and A8R8G8B8 as a full-screen back buffer, while 16-bit display formats are refused
    // in either case.
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, X8, TRUE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, X8, D3DFMT_A8R8G8B8, FALSE), D3D_OK);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, TRUE),
              D3DERR_NOTAVAILABLE);

    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X8, D3DFMT_A8R8G8B8, D3DFMT_D24X8),
              D3D_OK);
    EXPECT_EQ(d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, X8, D3DFMT_A8R8G8B8, D3DFMT_D24S8),
              D3DERR_NOTAVAILABLE);

    // Types 2 through 16 are each accepted with exactly one quality level, for the colour format
    // and for D24X8 alike; type 17 is refused, here with no quality pointer passed.
    for (DWORD type = 2; type <= 16; ++type) {
        DWORD quality = 0;
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE,
                                                  static_cast<D3DMULTISAMPLE_TYPE>(type), &quality),
                  D3D_OK);
        EXPECT_EQ(quality, 1u);
        EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24X8, TRUE,
                                                  static_cast<D3DMULTISAMPLE_TYPE>(type), &quality),
                  D3D_OK);
    }
    EXPECT_EQ(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, FALSE,
                                              static_cast<D3DMULTISAMPLE_TYPE>(17), nullptr),
              D3DERR_NOTAVAILABLE);
    d3d->Release();
}

TEST(AdapterProfiles, SmallTexturesAndTwoAdaptersAreReportedAsGiven) {
    // softwareAdapterProfile takes the ordinal, so caps.AdapterOrdinal of the second adapter reads
    // 1. The lowered texture limit stays with adapter 0, while adapter 1 keeps 4096.
    AdapterProfile small = softwareAdapterProfile(0);
    small.caps.MaxTextureWidth = small.caps.MaxTextureHeight = 512;
    AdapterProfile second = softwareAdapterProfile(1);
    std::strcpy(second.identifier.Description, "second adapter");
    second.identifier.DeviceIdentifier.Data1 = 0x1234;
    IDirect3D9* d3d = makeDirect3D({small, second});
    ASSERT_EQ(d3d->GetAdapterCount(), 2u);
    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 512u);
    ASSERT_EQ(d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_EQ(caps.AdapterOrdinal, 1u);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(1, 0, &id), D3D_OK);
    EXPECT_STREQ(id.Description, "second adapter");
    EXPECT_EQ(id.DeviceIdentifier.Data1, 0x1234u);

    // The device made on the small adapter enforces its limit.
    D3DPRESENT_PARAMETERS pp = windowedParameters(64, 64);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                &pp, &device),
              D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    // 1024 is over adapter 0's limit of 512, so creation fails and the output pointer is left
    // null; 512 itself is accepted, so the limit is inclusive.
    EXPECT_EQ(
        device->CreateTexture(1024, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(
        device->CreateTexture(512, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
        D3D_OK);
    texture->Release();
    device->Release();
    d3d->Release();
}

TEST(AdapterProfiles, CreateDeviceFailsAsInjectedAndOnBadParameters) {
    AdapterProfile failing = softwareAdapterProfile();
    // failures is reached through a pointer, and CreateDevice returns its injected code unchanged
    // on this adapter. The parameter cases below use adapter 1 so that each fails for its own
    // reason.
    failing.failures->createDevice = D3DERR_NOTAVAILABLE;
    IDirect3D9* d3d = makeDirect3D({failing, softwareAdapterProfile(1)});
    D3DPRESENT_PARAMETERS pp = windowedParameters(64, 64);
    // The output starts as a non-null junk value, so the check after the call proves that a failed
    // CreateDevice writes null.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x80, &pp, &device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);

    struct Case {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS&);
    };
    const Case cases[] = {
        {"zero width", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferWidth = 0; }},
        {"16-bit back buffer",
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_R5G6B5; }},
        {"unlisted depth", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D16; }},
        {"refresh rate in a window",
         [](D3DPRESENT_PARAMETERS& p) { p.FullScreen_RefreshRateInHz = 60; }},
        {"full screen without such a mode", [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; }},
        {"multisample type 17",
         [](D3DPRESENT_PARAMETERS& p) {
             p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(17);
         }},
    };
    // Each case starts from valid windowed 64 x 64 parameters and changes one field, so a failure
    // can come only from that field, and the output must be null again each time.
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS bad = windowedParameters(64, 64);
        c.change(bad);
        EXPECT_TRUE(FAILED(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0x20, &bad, &device)))
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
    // Parameters that succeed on their own still fail when these two behaviour flags are combined.
    EXPECT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0x20 | 0x40, &pp, &device),
              D3DERR_INVALIDCALL);

    // A full-screen mode of the list with multisampling (rendered single-sampled) works.
    D3DPRESENT_PARAMETERS full = windowedParameters(800, 600);
    full.Windowed = FALSE;
    full.FullScreen_RefreshRateInHz = 60;
    full.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(4);
    full.MultiSampleQuality = 0;
    ASSERT_EQ(d3d->CreateDevice(1, D3DDEVTYPE_HAL, nullptr, 0x24, &full, &device), D3D_OK);
    D3DDEVICE_CREATION_PARAMETERS created;
    ASSERT_EQ(device->GetCreationParameters(&created), D3D_OK);
    EXPECT_EQ(created.AdapterOrdinal, 1u);
    EXPECT_EQ(created.BehaviorFlags, 0x24u);
    EXPECT_EQ(device->Release(), 0u);
    d3d->Release();
}

}  // namespace
}  // namespace tessera::test
