#pragma once
// The icons of the drawn dialogs, painted into a window's ARGB pixels, each as large as its
// rectangle allows and centred in it: information (a blue disc with a white "i"), error (a red
// disc with a white cross) and warning (a yellow triangle with a black "!").
#include <cstdint>
#include <vector>

#include "platform/window/dialog_toolkit.h"

namespace platform::window {

// `kind` is one of the icon kinds (isIcon); pixels outside the window are left alone.
void drawDialogIcon(std::vector<uint32_t>& pixels, int width, const DialogRect& rect,
                    DialogControlKind kind);

}  // namespace platform::window
