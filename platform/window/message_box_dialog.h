#pragma once
// A message box as a window of a dialog toolkit: the style's icon (error, warning, or
// information for any other), the text beside it with its lines wrapped, and OK, or Yes and No,
// centred below. Enter presses the focused button (OK or Yes at first), Tab and the arrows move
// between the buttons, Escape and the close box answer OK, or No.
#include <cstdint>
#include <string_view>

#include "platform/window/dialog_toolkit.h"

namespace platform::window {

// Shows the box over `owner` (0 for none; the owner takes no input meanwhile), runs its loop
// and returns the button pressed (kIdOk, kIdYes, kIdNo of message_box.h); 0 when the toolkit
// cannot create the window.
int runMessageBoxDialog(DialogToolkit& toolkit, DialogWindow owner, std::u16string_view text,
                        std::u16string_view caption, uint32_t style);

}  // namespace platform::window
