#pragma once
// Where a stage (design) position is in the game's window, worked out from the outside: the
// device's screen gives the display size, the window's real size gives the show-all scale.
// Kept free of the renderer on purpose, so a test can hold one against the other.
#include <algorithm>
#include <cmath>

namespace vx {

struct WindowPoint {
    int x = 0, y = 0;
};

struct WindowRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// The display in design pixels for a device screen: only the side with extra room grows, and
// the 640 x 960 design box sits centred in it, margins of ceil(extra / 2) left and top.
struct DisplayBox {
    double width = 640, height = 960;
    double offsetX() const { return std::ceil((width - 640) / 2); }
    double offsetY() const { return std::ceil((height - 960) / 2); }

    static DisplayBox forScreen(int screenWidth, int screenHeight) {
        DisplayBox d;
        if (screenWidth <= 0 || screenHeight <= 0) return d;
        double ratio = static_cast<double>(screenHeight) / screenWidth;
        if (ratio < 1.5)
            d.width = std::max(640.0, std::trunc(static_cast<double>(screenWidth) / screenHeight * 960));
        else if (ratio > 1.5)
            d.height = std::max(960.0, std::trunc(ratio * 640));
        return d;
    }
};

// The whole display scaled as large as it fits in the window, centred; a stage position is
// the window pixel that contains its image.
class StageToWindow {
public:
    StageToWindow(const DisplayBox& display, int windowWidth, int windowHeight) {
        double dw = std::max(1.0, display.width), dh = std::max(1.0, display.height);
        scale_ = std::min(windowWidth / dw, windowHeight / dh);
        if (!(scale_ > 0)) scale_ = 1;
        originX_ = (windowWidth - dw * scale_) / 2 + display.offsetX() * scale_;
        originY_ = (windowHeight - dh * scale_) / 2 + display.offsetY() * scale_;
    }

    double scale() const { return scale_; }

    WindowPoint point(double stageX, double stageY) const {
        return {static_cast<int>(std::floor(originX_ + stageX * scale_)),
                static_cast<int>(std::floor(originY_ + stageY * scale_))};
    }

    // The window pixels whose centres fall inside the stage rectangle.
    WindowRect rect(double stageX, double stageY, double width, double height) const {
        int x0 = static_cast<int>(std::ceil(originX_ + stageX * scale_ - 0.5));
        int y0 = static_cast<int>(std::ceil(originY_ + stageY * scale_ - 0.5));
        int x1 = static_cast<int>(std::ceil(originX_ + (stageX + width) * scale_ - 0.5));
        int y1 = static_cast<int>(std::ceil(originY_ + (stageY + height) * scale_ - 0.5));
        return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }

private:
    double scale_ = 1, originX_ = 0, originY_ = 0;
};

}  // namespace vx
