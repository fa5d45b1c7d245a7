/*
 * Holds the library's single Direct3D object and rebuilds the list of adapters whose HAL device
 * meets the fixed requirements below. An adapter is listed only when its caps, the capability test
 * and its identifier all succeed.
 */
#include "render3d/device/adapters.h"

#include "foundation/DSjisText.h"
#include "render3d/diagnostics/diagnostics.h"

using mirel::DSjis;
using namespace platform::d3d9;

L3DAdapterList l3dAdapters;

namespace {

IDirect3D9* direct3d = nullptr;

constexpr DWORD kRequiredDevCaps = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_DRAWPRIMTLVERTEX;
constexpr DWORD kRequiredMiscCaps = 0x72;  // MASKZ, CULLNONE, CULLCW, CULLCCW
constexpr DWORD kMinimumTextureSide = 1024;

// Every required bit must be present, both texture sides must be at least 1024, and at least one
// texture stage is needed.
bool usable(const D3DCAPS9& caps) {
    return (caps.DevCaps & kRequiredDevCaps) == kRequiredDevCaps &&
           (caps.PrimitiveMiscCaps & kRequiredMiscCaps) == kRequiredMiscCaps &&
           caps.MaxTextureWidth >= kMinimumTextureSide &&
           caps.MaxTextureHeight >= kMinimumTextureSide && caps.MaxSimultaneousTextures != 0;
}

}  // namespace

void l3dInit(IDirect3D9* object) {
    if (object) {
        // A caller's object gets its own reference, so l3dReleaseDirect3D balances both paths the
        // same way.
        object->AddRef();
    } else {
        object = Direct3DCreate9(D3D_SDK_VERSION);
        if (!object) l3dError("%s", DSjis<"[l3dInit] Direct3Dを使用できません">());
    }
    // Any object kept by an earlier l3dInit is released before the new one replaces it.
    l3dReleaseDirect3D();
    direct3d = object;

    l3dTerm();
    const UINT adapterCount = direct3d->GetAdapterCount();
    l3dAdapters.entries.assign(adapterCount, L3D_ADAPTER{});
    for (UINT ordinal = 0; ordinal < adapterCount; ++ordinal) {
        // Writing at index count compacts the list: when adapter 0 is rejected and adapter 1
        // accepted, entry 0 holds adapter 1, and a rejected slot is overwritten by the next
        // candidate.
        L3D_ADAPTER& entry = l3dAdapters.entries[l3dAdapters.count];
        if (direct3d->GetDeviceCaps(ordinal, D3DDEVTYPE_HAL, &entry.caps) != D3D_OK) continue;
        if (!usable(entry.caps)) continue;
        if (direct3d->GetAdapterIdentifier(ordinal, 0, &entry.identifier) != D3D_OK) continue;
        ++l3dAdapters.count;
    }
    // This trims the unused tail left by rejected adapters.
    l3dAdapters.entries.resize(l3dAdapters.count);
    if (l3dAdapters.count == 0)
        l3dError("%s", DSjis<"[l3dInit] 利用可能なDirect3D対応デバイスがありません">());
}

void l3dTerm() { l3dAdapters = L3DAdapterList{}; }

IDirect3D9* l3dDirect3D() { return direct3d; }

void l3dReleaseDirect3D() { releaseRef(direct3d); }
