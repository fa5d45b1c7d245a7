/*
 * Shows each frame in the SDL window, waiting for a vertical blank first unless the interval is
 * immediate.
 */
#include "platform/d3d9/present/sdl_presenter.h"

#include "platform/d3d9/api/d3d9_enums.h"
#include "platform/window/sdl_window.h"
#include "platform/window/vertical_blank.h"

namespace platform::d3d9 {

HRESULT SdlPresenter::present(const PresentedFrame& frame) {
    if (frame.interval != D3DPRESENT_INTERVAL_IMMEDIATE) platform::window::waitForVerticalBlank();
    const bool shown = window_.show(frame.pixels, static_cast<int>(frame.width),
                                    static_cast<int>(frame.height), static_cast<int>(frame.pitch));
    // A failed show becomes a lost device, which Present passes on to its caller.
    return shown ? D3D_OK : D3DERR_DEVICELOST;
}

}  // namespace platform::d3d9
