#pragma once
// A colour as the stage keeps it: floats red, green, blue, alpha (1.0 full).

namespace kel {

struct Color {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
};

}  // namespace kel
