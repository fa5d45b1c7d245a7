#include "platform/window/dialog_icons.h"

#include <algorithm>
#include <cmath>

namespace platform::window {
namespace {

constexpr uint32_t kIconWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kInformationBlue = 0x1E64C8;
constexpr uint32_t kErrorRed = 0xD83B01;
constexpr uint32_t kWarningYellow = 0xFCD116;

// The icon's square: its side and top-left corner in the window.
struct Square {
    int size;
    int left;
    int top;
};

class Painter {
public:
    Painter(std::vector<uint32_t>& pixels, int width)
        : pixels_(pixels), width_(width), height_(static_cast<int>(pixels.size()) / width) {}

    void dot(int x, int y, uint32_t rgb) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
        pixels_[static_cast<size_t>(y) * width_ + x] = 0xFF000000u | rgb;
    }

    void block(int x, int y, int w, int h, uint32_t rgb) {
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column) dot(column, row, rgb);
    }

    // Every pixel of the square whose centre passes the test, in square coordinates from 0 to 1.
    template <typename Inside>
    void shape(const Square& s, uint32_t rgb, Inside inside) {
        for (int y = 0; y < s.size; ++y)
            for (int x = 0; x < s.size; ++x)
                if (inside((x + 0.5f) / s.size, (y + 0.5f) / s.size))
                    dot(s.left + x, s.top + y, rgb);
    }

private:
    std::vector<uint32_t>& pixels_;
    int width_;
    int height_;
};

bool inDisc(float x, float y) { return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.25f; }

// The bar of an "i" or an "!" and its dot: `dotAbove` puts the dot on top.
void barAndDot(Painter& painter, const Square& s, bool dotAbove, uint32_t rgb) {
    const int stroke = std::max(2, s.size / 8);
    const int x = s.left + (s.size - stroke) / 2;
    const int dotY = s.top + (dotAbove ? s.size / 5 : s.size * 3 / 4);
    const int barY = s.top + (dotAbove ? s.size * 2 / 5 : s.size / 3);
    const int barHeight = dotAbove ? s.size * 2 / 5 : s.size * 3 / 4 - stroke - s.size / 3;
    painter.block(x, dotY, stroke, stroke, rgb);
    painter.block(x, barY, stroke, barHeight, rgb);
}

}  // namespace

void drawDialogIcon(std::vector<uint32_t>& pixels, int width, const DialogRect& rect,
                    DialogControlKind kind) {
    const int size = std::min(rect.width, rect.height);
    if (size <= 0 || width <= 0) return;
    const Square square{size, rect.x + (rect.width - size) / 2, rect.y + (rect.height - size) / 2};
    Painter painter(pixels, width);
    switch (kind) {
    case DialogControlKind::Icon:
        painter.shape(square, kInformationBlue, inDisc);
        barAndDot(painter, square, true, kIconWhite);
        break;
    case DialogControlKind::ErrorIcon: {
        painter.shape(square, kErrorRed, inDisc);
        // The cross: both diagonals of the middle half, an eighth of the side thick.
        painter.shape(square, kIconWhite, [](float x, float y) {
            const bool middle = std::abs(x - 0.5f) < 0.22f && std::abs(y - 0.5f) < 0.22f;
            const float reach = 1.41f / 16;  // half the stroke, measured across the diagonal
            return middle && (std::abs(x - y) < reach || std::abs(x + y - 1) < reach);
        });
        break;
    }
    case DialogControlKind::WarningIcon:
        // A triangle standing on the square's bottom, its apex at the top centre.
        painter.shape(square, kWarningYellow, [](float x, float y) {
            return y >= 0.06f && y <= 0.94f && std::abs(x - 0.5f) <= (y - 0.06f) * 0.57f;
        });
        barAndDot(painter, square, false, kBlack);
        break;
    default:
        break;
    }
}

}  // namespace platform::window
