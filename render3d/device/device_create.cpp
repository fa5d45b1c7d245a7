/*
 * Builds a Direct3D device for one listed adapter. Create fills present parameters for full-screen
 * and for windowed use, then derives capability flags from the adapter's caps and the options.
 * createDevice makes the device and can switch modes along the way, and after that the surfaces,
 * texture manager and state tables are set up in that order. ReleaseAll undoes this: the records
 * go first and the device last. The destructor calls ReleaseAll too.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/DSjisText.h"
#include "platform/d3d9/api/direct3d9.h"
#include "render3d/device/L3DDevice.h"
#include "render3d/device/adapters.h"
#include "render3d/device/format_table.h"
#include "render3d/device/window_client_size.h"
#include "render3d/diagnostics/diagnostics.h"

using mirel::DSjis;
using namespace platform::d3d9;
using mirel::rcptr;

namespace {

// These are the version-1.1 vertex and pixel shader tokens; caps at or above them set the shader
// flags.
constexpr DWORD kShaderVersion11Vertex = 0xFFFE0101;
constexpr DWORD kShaderVersion11Pixel = 0xFFFF0101;

// The first snprintf only measures the text. The second writes it, with one extra byte for the
// terminator the string already reserves. A format error or an empty result gives an empty string.
std::string formatText(const char* format, auto... arguments) {
    const int length = std::snprintf(nullptr, 0, format, arguments...);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, arguments...);
    return text;
}

const char* enabled(bool on) { return on ? "enable" : "disable"; }

}  // namespace

L3DDevice::L3DDevice() = default;

L3DDevice::~L3DDevice() { ReleaseAll(); }

// This uses the ordinal from the caps, not adapter_, because adapter_ is an index into the
// compacted list.
uint32_t L3DDevice::adapterOrdinal() const { return caps_.AdapterOrdinal; }

// The depth format must already be set in pp. Both it and the back buffer format must accept the
// type, or multisampling stays off. The quality is the smaller level count minus one: with 4
// colour levels and 2 depth levels, the quality is 1.
void L3DDevice::chooseMultiSample(D3DPRESENT_PARAMETERS& pp, bool windowed,
                                  D3DMULTISAMPLE_TYPE type) const {
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    if (type == D3DMULTISAMPLE_NONE) return;
    IDirect3D9* direct3d = l3dDirect3D();
    DWORD colourQuality = 0, depthQuality = 0;
    if (direct3d->CheckDeviceMultiSampleType(adapterOrdinal(), D3DDEVTYPE_HAL, pp.BackBufferFormat,
                                             windowed, type, &colourQuality) != D3D_OK ||
        direct3d->CheckDeviceMultiSampleType(adapterOrdinal(), D3DDEVTYPE_HAL,
                                             pp.AutoDepthStencilFormat, windowed, type,
                                             &depthQuality) != D3D_OK)
        return;
    pp.MultiSampleType = type;
    pp.MultiSampleQuality = std::min(colourQuality, depthQuality) - 1;
}

void L3DDevice::Create(uint32_t adapter, HWND window, int32_t fullScreenBits,
                       uint32_t fullScreenWidth, uint32_t fullScreenHeight,
                       uint32_t multiSampleIndex, uint32_t options) {
    if (device_) l3dError("%s", DSjis<"[L3DDevice::Create] すでに作成されている">());
    if (adapter >= l3dAdapters.count)
        l3dError(DSjis<"[L3DDevice::Create] 指定されたアダプタ番号(%d)は存在しない">(),
                 static_cast<int>(adapter));
    // Every field from a previous configuration is cleared, so the flags below describe only this
    // call.
    windowed_ = lost_ = 0;
    window_ = window;
    adapter_ = adapter;
    fullScreenParameters_ = {};
    windowParameters_ = {};
    flags_ = 0;
    colourDepth_ = 0;
    caps_ = l3dAdapters.entries[adapter].caps;
    IDirect3D9* direct3d = l3dDirect3D();

    uint32_t desktopBits = 0;
    D3DDISPLAYMODE desktop{};
    // desktopBits is the first of 16, 24 and 32 whose format matches the desktop. It stays 0 when
    // none does, which rules out windowed mode at the check below.
    if (direct3d->GetAdapterDisplayMode(adapterOrdinal(), &desktop) == D3D_OK) {
        for (uint32_t bits : {16u, 24u, 32u}) {
            if (l3dIsKnownFormat(bits, desktop.Format)) {
                desktopBits = bits;
                break;
            }
        }
    }

    // Indices 1 to 15 map to types 2 to 16; 0 and anything above 15 mean no multisampling.
    const D3DMULTISAMPLE_TYPE multiSample =
        multiSampleIndex >= 1 && multiSampleIndex <= 15
            ? static_cast<D3DMULTISAMPLE_TYPE>(multiSampleIndex + 1)
            : D3DMULTISAMPLE_NONE;

    uint32_t chosenBits = 0;
    // Full-screen is considered only when both sizes are given.
    if (fullScreenWidth != 0 && fullScreenHeight != 0) {
        D3DPRESENT_PARAMETERS& pp = fullScreenParameters_;
        pp.BackBufferWidth = fullScreenWidth;
        pp.BackBufferHeight = fullScreenHeight;
        D3DFORMAT display = D3DFMT_UNKNOWN, backBuffer = D3DFMT_UNKNOWN;
        auto tryBits = [&](uint32_t bits) {
            if (bits == 0 || !l3dFindDisplayMode(adapter, bits, fullScreenWidth, fullScreenHeight,
                                                 display, backBuffer))
                return false;
            chosenBits = bits;
            return true;
        };
        // An explicit depth is tried alone. Otherwise the desktop depth is tried first, then 16,
        // 32 and 24. For example, with a 32-bit desktop that has no mode, 16 is next.
        const bool found = fullScreenBits != 0
                               ? tryBits(static_cast<uint32_t>(fullScreenBits))
                               : tryBits(desktopBits) || tryBits(16) || tryBits(32) || tryBits(24);
        if (found) {
            flags_ |= FlagFullScreen;
            fullScreenDisplay_ = display;
            pp.BackBufferFormat = backBuffer;
            pp.EnableAutoDepthStencil = TRUE;
            // A mode with no usable depth format loses full-screen again.
            if (!l3dFindDepthFormat(adapter, chosenBits, fullScreenWidth, fullScreenHeight,
                                    pp.AutoDepthStencilFormat))
                flags_ &= ~FlagFullScreen;
        }
        chooseMultiSample(pp, false, multiSample);
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = FALSE;
        pp.FullScreen_RefreshRateInHz = 60;
        if (options & OptionImmediate) {
            pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        } else {
            pp.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
            flags_ |= FlagDefaultInterval;
        }
    }

    // The windowed back buffer takes the window's client size.
    if (l3dCheckWindowedDevice(adapter) && desktopBits != 0) {
        D3DPRESENT_PARAMETERS& pp = windowParameters_;
        l3dGetClientSize(window, pp.BackBufferWidth, pp.BackBufferHeight);
        if (l3dFindDisplayMode(adapter, 0, 0, 0, windowDisplay_, pp.BackBufferFormat)) {
            flags_ |= FlagWindow;
            pp.EnableAutoDepthStencil = TRUE;
            if (!l3dFindDepthFormat(adapter, 0, 0, 0, pp.AutoDepthStencilFormat))
                flags_ &= ~FlagWindow;
        }
        chooseMultiSample(pp, true, multiSample);
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        pp.FullScreen_RefreshRateInHz = 0;
    }

    const D3DADAPTER_IDENTIFIER9& identifier = l3dAdapters.entries[adapter].identifier;
    if (!(flags_ & (FlagFullScreen | FlagWindow)))
        l3dError(DSjis<"[L3DDevice::Create] D3D機能が利用できませんでした(%.255s/%.255s)">(),
                 identifier.Description, identifier.Driver);

    // With both modes available, the larger depth wins: full-screen 16 and desktop 32 give 32.
    if (flags_ & FlagFullScreen)
        colourDepth_ = static_cast<int32_t>(
            (flags_ & FlagWindow) ? std::max(chosenBits, desktopBits) : chosenBits);
    else
        colourDepth_ = static_cast<int32_t>(desktopBits);

    // DXT is flagged only when every mode that is available supports it.
    if (options & OptionCheckCompression) {
        const bool fullScreenDxt =
            !(flags_ & FlagFullScreen) ||
            l3dCheckDxtSupport(adapter, chosenBits, fullScreenWidth, fullScreenHeight);
        const bool windowDxt = !(flags_ & FlagWindow) || l3dCheckDxtSupport(adapter, 0, 0, 0);
        if (fullScreenDxt && windowDxt) flags_ |= FlagDxt;
    }
    if ((options & OptionCheckMipmap) && (caps_.TextureCaps & D3DPTEXTURECAPS_MIPMAP))
        flags_ |= FlagMipmap;
    if (caps_.VertexShaderVersion >= kShaderVersion11Vertex) flags_ |= FlagVertexShader;
    if (caps_.PixelShaderVersion >= kShaderVersion11Pixel) flags_ |= FlagPixelShader;

    // Windowed mode is chosen when it is available and either preferred or the only option.
    windowed_ =
        (flags_ & FlagWindow) && ((options & OptionPreferWindow) || !(flags_ & FlagFullScreen));
    createDevice();
    // This is checked after createDevice, because createDevice may have switched windowed_.
    if (!windowed_ && (flags_ & FlagDefaultInterval)) flags_ |= FlagPresentWaits;

    _AcquireSurfaces();
    _CreateTextureManager();
    _InitStateTables();

    // The flag is cleared when the device ended up with software vertex processing. Later buffers
    // are then made with software-processing usage.
    if (flags_ & FlagVertexShader) {
        D3DDEVICE_CREATION_PARAMETERS creation{};
        if (device_->GetCreationParameters(&creation) == D3D_OK &&
            (creation.BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING))
            flags_ &= ~FlagVertexShader;
    }
    logCreationReport(desktopBits, chosenBits);
}

// Each round first tries mixed vertex processing when shaders are flagged, then software
// processing. After a failed round it switches to the other available mode. Reaching the starting
// mode again, or having no other mode, is fatal, so at most two modes are tried.
void L3DDevice::createDevice() {
    IDirect3D9* direct3d = l3dDirect3D();
    const uint8_t startedWindowed = windowed_;
    for (;;) {
        const bool mixed = (flags_ & FlagVertexShader) != 0;
        D3DPRESENT_PARAMETERS pp = currentParameters();
        if (direct3d->CreateDevice(
                adapterOrdinal(), D3DDEVTYPE_HAL, window_,
                mixed ? D3DCREATE_MIXED_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                &device_) == D3D_OK)
            return;
        // The parameters are fetched again before the second attempt instead of reusing those
        // passed to the first one.
        pp = currentParameters();
        if (mixed &&
            direct3d->CreateDevice(adapterOrdinal(), D3DDEVTYPE_HAL, window_,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                   &pp, &device_) == D3D_OK)
            return;
        // device_ is nulled so that a failed attempt leaves no pointer behind.
        device_ = nullptr;
        if (windowed_ && (flags_ & FlagFullScreen))
            windowed_ = 0;
        else if (!windowed_ && (flags_ & FlagWindow))
            windowed_ = 1;
        if (windowed_ == startedWindowed)
            l3dError("%s", DSjis<"[L3DDevice::Create] D3Dデバイスが作成できません">());
    }
}

void L3DDevice::logCreationReport(uint32_t desktopBits, uint32_t fullScreenBits) const {
    const D3DADAPTER_IDENTIFIER9& identifier = l3dAdapters.entries[adapter_].identifier;
    // The driver version is printed as four 16-bit fields, highest first.
    const auto version = static_cast<uint64_t>(identifier.DriverVersion);
    std::string report = formatText(
        "[L3DDevice::Create] Using a D3D Adapter is %s(%s v%d.%d.%d.%d).\r\n",
        identifier.Description, identifier.Driver, static_cast<int>((version >> 48) & 0xFFFF),
        static_cast<int>((version >> 32) & 0xFFFF), static_cast<int>((version >> 16) & 0xFFFF),
        static_cast<int>(version & 0xFFFF));
    const char* modeText =
        "\t\tBackbuffer: %dx%dx%d(%s)\r\n\t\tDepth: %s\r\n\t\tMultisample: %d\r\n";
    auto mode = [&](const D3DPRESENT_PARAMETERS& pp, uint32_t bits) {
        return formatText(
            modeText, static_cast<int>(pp.BackBufferWidth), static_cast<int>(pp.BackBufferHeight),
            static_cast<int>(bits), l3dGetFormatName(pp.BackBufferFormat),
            l3dGetFormatName(pp.AutoDepthStencilFormat), static_cast<int>(pp.MultiSampleType));
    };
    report += (flags_ & FlagFullScreen)
                  ? "\tFullscreen:\r\n" + mode(fullScreenParameters_, fullScreenBits)
                  : std::string("\tCan't use in fullscreen mode.\r\n");
    report += (flags_ & FlagWindow) ? "\tWindow:\r\n" + mode(windowParameters_, desktopBits)
                                    : std::string("\tCan't use in window mode.\r\n");
    report += formatText(
        "\tStencil: %s\r\n\tTexture Compress: %s\r\n\tVertex Shader: %s\r\n\tVertex Shader "
        "Const: %d\r\n\tVertex Shader Matrix: %d\r\n\tPixel Shader: %s\r\n\tTexture mipmap: "
        "%s\r\n",
        enabled(flags_ & FlagStencil), enabled(flags_ & FlagDxt),
        enabled(flags_ & FlagVertexShader), static_cast<int>(caps_.MaxVertexShaderConst), 256,
        enabled(flags_ & FlagPixelShader), enabled(flags_ & FlagMipmap));
    l3dWriteLog(report.c_str(), 0);
}

// This returns at once when there is no device, so a destructor after a failed Create does
// nothing. The pack caches are cleared before the lists so their counted handles go first. Every
// record's Direct3D object is released before the device itself.
void L3DDevice::ReleaseAll() {
    if (!device_) return;
    packPShaders_.clear();
    packVShaders_.clear();
    _ReleasePShaders();
    _ReleaseVShaders();
    _ReleaseIBuffers();
    _ReleaseVBuffers();
    _ReleaseTextures();
    _ReleaseDefaultPool();
    depthSurfaces_._EraseAllNodes();
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    streamSource_ = nullptr;
    indices_ = nullptr;
    releaseRef(device_);
}
