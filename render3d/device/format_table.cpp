/*
 * Answers questions about Direct3D 9 pixel formats by walking one constant table in row order and
 * asking Direct3D about each candidate row for the adapter at l3dAdapters[adapter]. Display rows
 * pair a display format with a back-buffer format to try. For each X format, the row with the
 * alpha back buffer comes first, so it wins when both are accepted. l3dFindDisplayMode picks the
 * pair, and l3dCheckDxtSupport and l3dFindDepthFormat rerun that search on every call before
 * testing against it. The name and bit lookups use only the table.
 */
#include "render3d/device/format_table.h"

#include "render3d/device/adapters.h"

using namespace platform::d3d9;

namespace {

// Row order is the search order of every query below, and the first accepted row wins. Texture and
// depth rows have 0 colour bits and are not display rows, so a full-screen search never picks
// them. Depth rows carry their depth and stencil bit counts for l3dFindDepthFormat.
constexpr L3DDEV_FORMAT_INFO kFormats[] = {
    {D3DFMT_R5G6B5, 16, 0, 0, true, D3DFMT_R5G6B5, "R5G6B5"},
    {D3DFMT_X1R5G5B5, 16, 0, 0, true, D3DFMT_A1R5G5B5, "X1R5G5B5"},
    {D3DFMT_X1R5G5B5, 16, 0, 0, true, D3DFMT_X1R5G5B5, "X1R5G5B5"},
    {D3DFMT_A1R5G5B5, 16, 0, 0, false, D3DFMT_UNKNOWN, "A1R5G5B5"},
    {D3DFMT_X4R4G4B4, 16, 0, 0, true, D3DFMT_A4R4G4B4, "X4R4G4B4"},
    {D3DFMT_X4R4G4B4, 16, 0, 0, true, D3DFMT_X4R4G4B4, "X4R4G4B4"},
    {D3DFMT_A4R4G4B4, 16, 0, 0, false, D3DFMT_UNKNOWN, "A4R4G4B4"},
    {D3DFMT_X8R8G8B8, 32, 0, 0, true, D3DFMT_A8R8G8B8, "X8R8G8B8"},
    {D3DFMT_X8R8G8B8, 32, 0, 0, true, D3DFMT_X8R8G8B8, "X8R8G8B8"},
    {D3DFMT_A8R8G8B8, 32, 0, 0, false, D3DFMT_UNKNOWN, "A8R8G8B8"},
    {D3DFMT_X8B8G8R8, 32, 0, 0, true, D3DFMT_A8B8G8R8, "X8B8G8R8"},
    {D3DFMT_X8B8G8R8, 32, 0, 0, true, D3DFMT_X8B8G8R8, "X8B8G8R8"},
    {D3DFMT_A8B8G8R8, 32, 0, 0, false, D3DFMT_UNKNOWN, "A8B8G8R8"},
    {D3DFMT_R8G8B8, 24, 0, 0, true, D3DFMT_R8G8B8, "R8G8B8"},
    {D3DFMT_DXT1, 0, 0, 0, false, D3DFMT_UNKNOWN, "DXT1"},
    {D3DFMT_DXT3, 0, 0, 0, false, D3DFMT_UNKNOWN, "DXT3"},
    {D3DFMT_D15S1, 0, 15, 1, false, D3DFMT_UNKNOWN, "D15S1"},
    {D3DFMT_D16, 0, 16, 0, false, D3DFMT_UNKNOWN, "D16"},
    {D3DFMT_D24X8, 0, 24, 0, false, D3DFMT_UNKNOWN, "D24X8"},
    {D3DFMT_D24X4S4, 0, 24, 4, false, D3DFMT_UNKNOWN, "D24X4S4"},
    {D3DFMT_D24S8, 0, 24, 8, false, D3DFMT_UNKNOWN, "D24S8"},
    {D3DFMT_D32, 0, 32, 0, false, D3DFMT_UNKNOWN, "D32"},
};

// The Direct3D object and the adapter ordinal of an entry, or false past the list's end.
bool adapterOrdinal(uint32_t adapter, IDirect3D9*& direct3d, UINT& ordinal) {
    direct3d = l3dDirect3D();
    // A missing Direct3D object and an index at or past count both fail; with count 2, only 0 and
    // 1 pass.
    if (!direct3d || adapter >= l3dAdapters.count) return false;
    // The list index and the Direct3D adapter ordinal are different numbers, and every query below
    // passes the ordinal.
    ordinal = l3dAdapters.entries[adapter].caps.AdapterOrdinal;
    return true;
}

}  // namespace

// Linear scan where the first match wins, so the duplicated X rows share one name, and a format
// with no row, such as D3DFMT_UNKNOWN, gives "unknown".
const char* l3dGetFormatName(D3DFORMAT format) {
    for (const L3DDEV_FORMAT_INFO& row : kFormats)
        if (row.format == format) return row.name;
    return "unknown";
}

// Both fields must match, so (16, X1R5G5B5) is true, (32, X1R5G5B5) is false, and DXT and depth
// formats match only bits 0.
bool l3dIsKnownFormat(uint32_t bits, D3DFORMAT format) {
    for (const L3DDEV_FORMAT_INFO& row : kFormats)
        if (row.format == format && row.colourBits == bits) return true;
    return false;
}

bool l3dCheckWindowedDevice(uint32_t adapter) {
    IDirect3D9* direct3d;
    UINT ordinal;
    if (!adapterOrdinal(adapter, direct3d, ordinal)) return false;
    D3DDISPLAYMODE mode{};
    if (direct3d->GetAdapterDisplayMode(ordinal, &mode) != D3D_OK) return false;
    return direct3d->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, mode.Format, mode.Format, TRUE) ==
           D3D_OK;
}

bool l3dFindDisplayMode(uint32_t adapter, uint32_t bits, uint32_t width, uint32_t height,
                        D3DFORMAT& display, D3DFORMAT& backBuffer) {
    IDirect3D9* direct3d;
    UINT ordinal;
    if (!adapterOrdinal(adapter, direct3d, ordinal)) return false;
    // Bits 0 means windowed: the display format is whatever the desktop uses, so width and height
    // are ignored and only rows of the current format are tried.
    if (bits == 0) {
        if (!l3dCheckWindowedDevice(adapter)) return false;
        D3DDISPLAYMODE current{};
        if (direct3d->GetAdapterDisplayMode(ordinal, &current) != D3D_OK) return false;
        for (const L3DDEV_FORMAT_INFO& row : kFormats) {
            if (!row.display || row.format != current.Format) continue;
            // With an X8R8G8B8 desktop, the A8R8G8B8 back buffer is tried first and X8R8G8B8
            // second.
            if (direct3d->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, row.format, row.backBuffer,
                                          TRUE) == D3D_OK) {
                display = row.format;
                backBuffer = row.backBuffer;
                return true;
            }
        }
        return false;
    }
    // For full screen, every display row of the requested depth is tried in order; bits 16 tries
    // R5G6B5, then both X1R5G5B5 pairs, then both X4R4G4B4 pairs.
    for (const L3DDEV_FORMAT_INFO& row : kFormats) {
        if (!row.display || row.colourBits != bits) continue;
        // Direct3D reports 0 modes for a format the adapter does not list, which skips the row.
        const UINT modeCount = direct3d->GetAdapterModeCount(ordinal, row.format);
        for (UINT i = 0; i < modeCount; ++i) {
            D3DDISPLAYMODE mode{};
            if (direct3d->EnumAdapterModes(ordinal, row.format, i, &mode) != D3D_OK) continue;
            // Only the exact size counts, and any refresh rate is accepted.
            if (mode.Width != width || mode.Height != height) continue;
            if (direct3d->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, row.format, row.backBuffer,
                                          FALSE) == D3D_OK) {
                display = row.format;
                backBuffer = row.backBuffer;
                return true;
            }
        }
    }
    return false;
}

// The same windowed pairing search as bits 0 of l3dFindDisplayMode, but for a caller-given display
// format and without reading the current mode.
bool l3dFindBackBufferFormat(uint32_t adapter, D3DFORMAT display, D3DFORMAT& backBuffer) {
    IDirect3D9* direct3d;
    UINT ordinal;
    if (!adapterOrdinal(adapter, direct3d, ordinal)) return false;
    for (const L3DDEV_FORMAT_INFO& row : kFormats) {
        if (!row.display || row.format != display) continue;
        if (direct3d->CheckDeviceType(ordinal, D3DDEVTYPE_HAL, row.format, row.backBuffer, TRUE) ==
            D3D_OK) {
            backBuffer = row.backBuffer;
            return true;
        }
    }
    return false;
}

bool l3dCheckDxtSupport(uint32_t adapter, uint32_t bits, uint32_t width, uint32_t height) {
    D3DFORMAT display, backBuffer;
    // Uses the display format that the mode search would pick, and an unsupported mode counts as
    // no DXT support.
    if (!l3dFindDisplayMode(adapter, bits, width, height, display, backBuffer)) return false;
    IDirect3D9* direct3d;
    UINT ordinal;
    if (!adapterOrdinal(adapter, direct3d, ordinal)) return false;
    // Both formats must be accepted as textures, and one refusal fails the check.
    for (D3DFORMAT format : {D3DFMT_DXT1, D3DFMT_DXT3})
        if (direct3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, display, 0, D3DRTYPE_TEXTURE,
                                        format) != D3D_OK)
            return false;
    return true;
}

bool l3dFindDepthFormat(uint32_t adapter, uint32_t bits, uint32_t width, uint32_t height,
                        D3DFORMAT& depth) {
    D3DFORMAT display, backBuffer;
    if (!l3dFindDisplayMode(adapter, bits, width, height, display, backBuffer)) return false;
    IDirect3D9* direct3d;
    UINT ordinal;
    if (!adapterOrdinal(adapter, direct3d, ordinal)) return false;
    for (const L3DDEV_FORMAT_INFO& row : kFormats) {
        // Rows below 24 depth bits are skipped, which covers every colour and DXT row as well as
        // D15S1 and D16, so the order tried is D24X8, D24X4S4, D24S8, D32.
        if (row.depthBits < 24) continue;
        // The format must be creatable as a depth-stencil surface and must also match the chosen
        // display and back-buffer pair.
        if (direct3d->CheckDeviceFormat(ordinal, D3DDEVTYPE_HAL, display, D3DUSAGE_DEPTHSTENCIL,
                                        D3DRTYPE_SURFACE, row.format) == D3D_OK &&
            direct3d->CheckDepthStencilMatch(ordinal, D3DDEVTYPE_HAL, display, backBuffer,
                                             row.format) == D3D_OK) {
            depth = row.format;
            return true;
        }
    }
    return false;
}
