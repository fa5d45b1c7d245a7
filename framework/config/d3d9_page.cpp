/*
 * Adds a video page to the settings dialog that edits a caller's PEL_D3D9_SETTINGS: the adapter,
 * display mode, multisample level and three flag check boxes. pelD3d9ConfigAddPage allocates the
 * page and registers its callbacks. Init builds the controls, lists the adapters and loads
 * defaults or saved values. Show fills the combos through adapterChanged, which lists modes and
 * then calls modeChanged to rebuild the multisample list. Edits go straight into the settings
 * record, which close saves only when the dialog was accepted and init completed, before deleting
 * the page.
 */
#include "framework/config/d3d9_page.h"

#include <iterator>

#include "framework/core/format.h"
#include "framework/core/report.h"
#include "platform/os/cp932.h"

using namespace platform::d3d9;

namespace {

// The framework's record must be the first member, because d3d9PageOf converts a
// PEL_MSW_CONFIG_PAGE pointer straight back to this type and the list is given the D3d9Page
// pointer itself. Controls that are not created stay 0.
struct D3d9Page {
    PEL_MSW_CONFIG_PAGE page;  // first: the framework's record
    PEL_D3D9_SETTINGS* settings;
    const PEL_D3D9_REQUIREMENTS* requirements;
    // Set only at the end of a completed init. Every other callback checks it, so a page whose
    // init returned early does nothing.
    bool initialised;
    PEL_MSW_CONTROL adapterLabel, adapterCombo;
    PEL_MSW_CONTROL modeLabel, modeCombo;
    PEL_MSW_CONTROL multisampleLabel, multisampleCombo;
    PEL_MSW_CONTROL compress, noFlip, compatible;

    // Pointers to the nine control fields of this same object, so show and hide can walk all the
    // controls in one loop.
    PEL_MSW_CONTROL* controls[9] = {&adapterLabel, &adapterCombo,     &modeLabel,
                                    &modeCombo,    &multisampleLabel, &multisampleCombo,
                                    &compress,     &noFlip,           &compatible};
};

D3d9Page* d3d9PageOf(PEL_MSW_CONFIG_PAGE* page) { return reinterpret_cast<D3d9Page*>(page); }

// Maps a check box to its settings flag and any other control to 0; command uses the 0 to ignore
// clicks on other controls.
uint32_t checkFlag(const D3d9Page& video, PEL_MSW_CONTROL control) {
    if (control == video.compress) return PEL_D3D9_COMPRESS;
    if (control == video.noFlip) return PEL_D3D9_NO_FLIP;
    if (control == video.compatible) return PEL_D3D9_COMPATIBLE;
    return 0;
}

// The selected mode becomes the chosen one; a different mode drops the multisampling.
void modeChanged(D3d9Page& video) {
    PEL_MSW_CONFIG_PAGE* page = &video.page;
    PEL_D3D9_SETTINGS& settings = *video.settings;
    // The combo's data is a mode index for pelD3d9CheckAdapter. A negative value, or an index the
    // adapter rejects, leaves the settings untouched.
    const intptr_t index = pelMswComboGetSelectedData(page, video.modeCombo);
    PEL_D3D9_MODE mode{};
    if (index < 0 || !pelD3d9CheckAdapter(&mode, video.requirements, settings.adapter,
                                          static_cast<uint32_t>(index)))
        return;
    // Multisampling is reset when the kind, size or tableFlag differs. Example: moving from a
    // 640x480 window to an 800x600 window clears it, while choosing the same 640x480 window again
    // keeps it.
    if (mode.kind != settings.mode.kind || mode.width != settings.mode.width ||
        mode.height != settings.mode.height || mode.tableFlag != settings.mode.tableFlag)
        settings.multisample = 0;
    settings.mode = mode;
    const D3DFORMAT display = pelD3d9PickDisplayFormat(mode.kind, settings.adapter);
    if (video.requirements->multisample) {
        page->toolkit->comboClear(video.multisampleCombo);
        pelMswComboAddItem(page, video.multisampleCombo, u"なし", 0);
        // Levels 1 to 15 are tried, and each usable one is listed as n+1 samples with n as its
        // data; for example n=3 appears as "4 samples". Level 0 is always listed first.
        for (uint32_t n = 1; n <= 15; ++n) {
            D3DMULTISAMPLE_TYPE type{};
            if (!pelD3d9GetMultisampleType(n, &type) ||
                !pelD3d9CheckMultisample(settings.adapter, display, mode.kind == PEL_D3D9_WINDOW,
                                         type))
                continue;
            char16_t text[32];
            pelSprintf(text, std::size(text), u"%d samples", n + 1);
            pelMswComboAddItem(page, video.multisampleCombo, text, n);
        }
        pelMswComboSelectByData(page, video.multisampleCombo, settings.multisample);
    } else {
        // Without a multisample requirement the level is held at 0.
        settings.multisample = 0;
    }
    // The compress box is enabled only when textures can be compressed in the display format
    // picked for this mode and adapter.
    pelMswConfigEnableControl(page, video.compress,
                              pelD3d9CanCompressTextures(display, settings.adapter));
}

// Whether the mode fits the desktop that the dialog shows on: full screen always does, and so
// does every window where the desktop is unknown.
bool fitsDesktop(const PEL_MSW_CONFIG_PAGE& page, const PEL_D3D9_MODE& mode) {
    int32_t width = 0, height = 0;
    // A failed desktop query counts as fitting.
    if (mode.kind != PEL_D3D9_WINDOW || !page.toolkit->desktopSize(width, height)) return true;
    return mode.width <= static_cast<uint32_t>(width) &&
           mode.height <= static_cast<uint32_t>(height);
}

// A window larger than the desktop becomes the largest listed window that fits, of the same
// proportions where one is (else of any). Without one it stays, and the window opens scaled
// down to the desktop.
void fitWindowToDesktop(D3d9Page& video) {
    PEL_D3D9_SETTINGS& settings = *video.settings;
    // Does nothing when the settings are not valid or the chosen mode already fits.
    if (!(settings.flags & PEL_D3D9_VALID) || fitsDesktop(video.page, settings.mode)) return;
    // Compares proportions by cross-multiplying in 64 bits: 1280x720 matches 1920x1080 because
    // 1280*1080 and 1920*720 are both 1382400.
    const auto sameShape = [&](const PEL_D3D9_MODE& mode) {
        return static_cast<uint64_t>(mode.width) * settings.mode.height ==
               static_cast<uint64_t>(mode.height) * settings.mode.width;
    };
    const auto area = [](const PEL_D3D9_MODE& mode) {
        return static_cast<uint64_t>(mode.width) * mode.height;
    };
    PEL_D3D9_MODE mode{}, best{};
    for (uint32_t index = 0;
         pelD3d9CheckAdapter(&mode, video.requirements, settings.adapter, index); ++index) {
        if (mode.kind != PEL_D3D9_WINDOW || !fitsDesktop(video.page, mode)) continue;
        // A candidate wins when nothing is chosen yet, when it has the current shape and the best
        // so far does not, or when both have it (or both lack it) and it is larger. Example: on a
        // 1600x900 desktop with a 1920x1080 window chosen, 1280x720 beats 1024x768 on shape, and
        // 1600x900 then beats 1280x720 on area.
        const bool better = best.width == 0 || (sameShape(mode) && !sameShape(best)) ||
                            (sameShape(mode) == sameShape(best) && area(mode) > area(best));
        if (better) best = mode;
    }
    // best.width stays 0 when no listed window fits, and the mode is kept.
    if (best.width != 0) settings.mode = best;
}

// Lists the selected adapter's usable modes (windows only where they fit the desktop) and
// selects the chosen one (the first for an adapter newly chosen).
void adapterChanged(D3d9Page& video) {
    PEL_MSW_CONFIG_PAGE* page = &video.page;
    PEL_D3D9_SETTINGS& settings = *video.settings;
    const intptr_t selected = pelMswComboGetSelectedData(page, video.adapterCombo);
    // A negative value returns before the mode combo is cleared.
    if (selected < 0) return;
    const uint32_t adapter = static_cast<uint32_t>(selected);
    page->toolkit->comboClear(video.modeCombo);
    // current starts at index 0 and becomes the index of a listed mode that matches the saved kind
    // and size on the saved adapter. On a newly chosen adapter nothing matches, so index 0 is
    // selected.
    intptr_t current = 0;
    PEL_D3D9_MODE mode{};
    for (uint32_t index = 0; pelD3d9CheckAdapter(&mode, video.requirements, adapter, index);
         ++index) {
        // Windows that do not fit are skipped but keep their index, so each item's data stays the
        // index that pelD3d9CheckAdapter expects.
        if (!fitsDesktop(*page, mode)) continue;
        char16_t text[64];
        if (mode.kind == PEL_D3D9_WINDOW) {
            pelSprintf(text, std::size(text), u"Window %dx%d", mode.width, mode.height);
        } else {
            pelSprintf(text, std::size(text), u"Fullscreen %dbpp %dx%d", pelD3d9ModeBits(mode.kind),
                       mode.width, mode.height);
        }
        pelMswComboAddItem(page, video.modeCombo, text, index);
        if (mode.kind == settings.mode.kind && mode.width == settings.mode.width &&
            mode.height == settings.mode.height && adapter == settings.adapter)
            current = index;
    }
    // Updated only after the loop, because the loop compares against the previous adapter.
    settings.adapter = adapter;
    pelMswComboSelectByData(page, video.modeCombo, current);
    // modeChanged reads the selection just made, so the chosen mode, the multisample list and the
    // compress box follow from it.
    modeChanged(video);
}

const char16_t* yesNo(bool value) { return value ? u"Yes" : u"No"; }
const char16_t* available(bool value) { return value ? u"Available" : u"Not available"; }

}  // namespace

// Resets the caller's settings record. The page keeps pointers to settings and requirements, so
// both must outlive the dialog run. The page is allocated here and deleted by pelD3d9PageFree when
// the dialog closes it.
void pelD3d9ConfigAddPage(PEL_D3D9_SETTINGS* settings, PEL_MSW_CONFIG* dialog,
                          const PEL_D3D9_REQUIREMENTS* requirements) {
    *settings = PEL_D3D9_SETTINGS{};
    auto* video = new D3d9Page{};
    video->settings = settings;
    video->requirements = requirements;
    PEL_MSW_CONFIG_PAGE& page = video->page;
    page.title = u"ビデオ";
    page.init = pelD3d9PageInit;
    page.close = pelD3d9PageFree;
    page.show = pelD3d9PageShow;
    page.hide = pelD3d9PageHide;
    page.isTransparent = pelD3d9PageOwnsControl;
    page.command = pelD3d9PageCommand;
    page.report = pelD3d9PageReport;
    pelListAppend(&dialog->pages, video);
}

void pelD3d9PageInit(PEL_MSW_CONFIG_PAGE* page, bool useDefaults) {
    D3d9Page& video = *d3d9PageOf(page);
    IDirect3D9* direct3d = pelD3d9Object();
    // Without a Direct3D object, init reports a warning and returns before setting initialised, so
    // the page builds no controls and stays inert.
    if (!direct3d) {
        pelReport(PEL_REPORT_WARNING,
                  u"Warning: [%s] 使用可能なDirect3D9が見つかりません。\r\n"
                  u"最新のDirectXをインストールしてください。",
                  "pluginOnInit");
        return;
    }
    // Controls are placed top to bottom with half-row gaps after each combo. The multisample pair
    // is created only when the requirements ask for multisampling.
    video.adapterLabel = pelMswConfigAddLabel(page, 1, u"使用するビデオカード");
    video.adapterCombo = pelMswConfigAddCombo(page);
    pelMswConfigSkipHalfRow(&page->layout);
    video.modeLabel = pelMswConfigAddLabel(page, 1, u"使用する解像度");
    video.modeCombo = pelMswConfigAddCombo(page);
    pelMswConfigSkipHalfRow(&page->layout);
    if (video.requirements->multisample) {
        video.multisampleLabel = pelMswConfigAddLabel(page, 1, u"アンチエイリアシングのレベル");
        video.multisampleCombo = pelMswConfigAddCombo(page);
        pelMswConfigSkipHalfRow(&page->layout);
    }
    video.compress = pelMswConfigAddCheck(page, u"テクスチャの圧縮を行う");
    video.noFlip = pelMswConfigAddCheck(page, u"フリップを行わない");
    video.compatible = pelMswConfigAddCheck(page, u"互換モードでレンダリング");

    const UINT count = direct3d->GetAdapterCount();
    // Lists only adapters whose mode index 0 is accepted, with the adapter number as the item
    // data. The descriptions are converted from CP932.
    for (UINT adapter = 0; adapter < count; ++adapter) {
        PEL_D3D9_MODE mode{};
        if (!pelD3d9CheckAdapter(&mode, video.requirements, adapter, 0)) continue;
        D3DADAPTER_IDENTIFIER9 identifier{};
        direct3d->GetAdapterIdentifier(adapter, 0, &identifier);
        pelMswComboAddItem(page, video.adapterCombo,
                           platform::os::cp932ToUtf16(identifier.Description).c_str(), adapter);
    }
    if (useDefaults) {
        pelD3d9ConfigDefault(video.settings, video.requirements);
    } else {
        pelD3d9ConfigLoad(video.settings, video.requirements, page->settingsPath, page->section);
    }
    // Runs after the settings are loaded, so a saved window too large for this desktop is replaced
    // before show.
    fitWindowToDesktop(video);
    video.initialised = true;
}

void pelD3d9PageShow(PEL_MSW_CONFIG_PAGE* page) {
    D3d9Page& video = *d3d9PageOf(page);
    if (!video.initialised) return;
    // When the settings are not valid, the controls are shown disabled and the combos are not
    // filled.
    const bool valid = (video.settings->flags & PEL_D3D9_VALID) != 0;
    for (PEL_MSW_CONTROL* control : video.controls) {
        pelMswConfigShowControl(page, *control, true);
        pelMswConfigEnableControl(page, *control, valid);
    }
    if (!valid) return;
    // Selecting the saved adapter first makes adapterChanged list that adapter's modes.
    pelMswComboSelectByData(page, video.adapterCombo, video.settings->adapter);
    adapterChanged(video);
    for (PEL_MSW_CONTROL check : {video.compress, video.noFlip, video.compatible})
        page->toolkit->setCheck(check, (video.settings->flags & checkFlag(video, check)) != 0);
}

void pelD3d9PageHide(PEL_MSW_CONFIG_PAGE* page) {
    D3d9Page& video = *d3d9PageOf(page);
    if (!video.initialised) return;
    for (PEL_MSW_CONTROL* control : video.controls) pelMswConfigShowControl(page, *control, false);
}

bool pelD3d9PageOwnsControl(PEL_MSW_CONFIG_PAGE* page, PEL_MSW_CONTROL control) {
    const D3d9Page& video = *d3d9PageOf(page);
    if (!video.initialised || control == 0) return false;
    // Only the combos and check boxes are claimed. A zero control returns false above, so an
    // uncreated multisample combo never matches.
    for (PEL_MSW_CONTROL owned : {video.adapterCombo, video.modeCombo, video.multisampleCombo,
                                  video.compress, video.noFlip, video.compatible})
        if (owned == control) return true;
    return false;
}

void pelD3d9PageCommand(PEL_MSW_CONFIG_PAGE* page, uint32_t code, PEL_MSW_CONTROL control) {
    D3d9Page& video = *d3d9PageOf(page);
    if (!video.initialised || control == 0) return;
    // A click on a check box flips its flag and sets the box from the new value. A selection
    // change runs the same chain as show for the adapter or mode combo, or stores the chosen
    // multisample level.
    if (code == platform::window::kDialogClicked) {
        if (const uint32_t flag = checkFlag(video, control)) {
            video.settings->flags ^= flag;
            page->toolkit->setCheck(control, (video.settings->flags & flag) != 0);
        }
    } else if (code == platform::window::kDialogSelectionChanged) {
        if (control == video.adapterCombo) {
            adapterChanged(video);
        } else if (control == video.modeCombo) {
            modeChanged(video);
        } else if (control == video.multisampleCombo) {
            const intptr_t data = pelMswComboGetSelectedData(page, control);
            if (data >= 0) video.settings->multisample = static_cast<uint32_t>(data);
        }
    }
}

void pelD3d9PageReport(char16_t* output, size_t size, PEL_MSW_CONFIG_PAGE* page) {
    const D3d9Page& video = *d3d9PageOf(page);
    IDirect3D9* direct3d = pelD3d9Object();
    const PEL_D3D9_SETTINGS& settings = *video.settings;
    // Checked in order: no Direct3D, init not completed, settings not valid; each writes a short
    // block instead of the full report.
    if (!direct3d) {
        pelSprintf(output, size,
                   u"-----\r\nVideo Setting\r\n  Direct3D9が見つかりません。\r\n\r\n");
        return;
    }
    if (!video.initialised) {
        pelSprintf(output, size, u"-----\r\nVideo Setting\r\n  初期化に失敗しました。\r\n\r\n");
        return;
    }
    if (!(settings.flags & PEL_D3D9_VALID)) {
        pelSprintf(
            output, size,
            u"-----\r\nVideo Setting\r\n  有効なグラフィックチップが見つかりません。\r\n\r\n");
        return;
    }
    D3DADAPTER_IDENTIFIER9 identifier{};
    direct3d->GetAdapterIdentifier(settings.adapter, 0, &identifier);
    const uint64_t version = static_cast<uint64_t>(identifier.DriverVersion);
    // The 64-bit driver version is printed as four 16-bit words from high to low; for example
    // 0x0006000E000A1234 gives 6.14.10.4660.
    const auto word = [version](int shift) {
        return static_cast<int>((version >> shift) & 0xFFFF);
    };
    const D3DFORMAT display = pelD3d9PickDisplayFormat(settings.mode.kind, settings.adapter);
    // A multisample level of 0 prints 0, and any other level prints level+1, matching the sample
    // counts shown in the combo.
    pelSprintf(output, size,
               u"-----\r\nVideo Setting\r\n  Adaptor: %s(%d.%d.%d.%d)\r\n  Color: %d(%ls)\r\n"
               u"  Res: %d x %d\r\n  Multisample: %d\r\n  Compress: %ls(%ls)\r\n  NoFlip: %ls\r\n"
               u"  Vshader: %ls\r\n  Pshader: %ls\r\n  Compatible: %ls\r\n\r\n",
               identifier.Description, word(48), word(32), word(16), word(0),
               pelD3d9ModeBits(settings.mode.kind),
               settings.mode.kind == PEL_D3D9_WINDOW ? u"Windowed" : u"Fullscreen",
               settings.mode.width, settings.mode.height,
               settings.multisample == 0 ? 0 : settings.multisample + 1,
               yesNo(settings.flags & PEL_D3D9_COMPRESS),
               available(pelD3d9CanCompressTextures(display, settings.adapter)),
               yesNo(settings.flags & PEL_D3D9_NO_FLIP),
               available(pelD3d9HasVertexShader20(settings.adapter)),
               available(pelD3d9HasPixelShader20(settings.adapter)),
               yesNo(settings.flags & PEL_D3D9_COMPATIBLE));
}

// Saves only when the dialog was accepted and init completed. The page is already off the list, so
// deleting the whole D3d9Page through the page pointer leaves nothing pointing at it.
void pelD3d9PageFree(PEL_MSW_CONFIG_PAGE* page, bool save) {
    D3d9Page* video = d3d9PageOf(page);
    if (save && video->initialised)
        pelD3d9ConfigSave(page->section, page->settingsPath, video->settings);
    delete video;
}
