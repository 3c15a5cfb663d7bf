#pragma once
// What the runner shows until the game's Main takes over: a labelled box on a dark ground
// that changes colour each time it is clicked.
#include <array>
#include <memory>

#include "platform/display/display.hpp"
#include "platform/display/stage.hpp"

namespace app {

inline constexpr std::array<std::uint32_t, 4> kDemoColours = {0xFF3C7DD9, 0xFFD9653C, 0xFF4CB06A, 0xFFC9B03A};

class DemoScene : public pf::Sprite {
public:
    // The ground covers the whole display, margins beyond the design box included.
    explicit DemoScene(const pf::Stage& stage) {
        name = "demo";
        auto ground = std::make_shared<pf::Shape>();
        ground->name = "ground";
        ground->fillRect({-stage.designOffsetX(), -stage.designOffsetY(), stage.displayWidth(), stage.displayHeight()},
                         0x1E2430);
        addChild(ground);

        face_ = std::make_shared<pf::BitmapData>(320, 160, kDemoColours[0]);
        face_->caption = "Velmora";
        auto box = std::make_shared<pf::Bitmap>(face_);
        box->name = "box";
        box->x = (pf::Stage::kDesignWidth - 320) / 2;
        box->y = (pf::Stage::kDesignHeight - 160) / 2;
        box->addEventListener(pf::ev::MOUSE_UP, [this](pf::Event&) { nextColour(); });
        addChild(box);
    }

    std::size_t colourIndex() const { return colour_; }

private:
    void nextColour() {
        colour_ = (colour_ + 1) % kDemoColours.size();
        face_->fillRect({0, 0, 320, 160}, kDemoColours[colour_]);
    }

    pf::BitmapDataPtr face_;
    std::size_t colour_ = 0;
};

}  // namespace app
