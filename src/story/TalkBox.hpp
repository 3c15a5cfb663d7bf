#pragma once
// A chat speech bubble: a text that sizes itself (wrapping at 240 px) over a nine-slice
// picture that grows with it. The two kinds differ only in their picture.
#include <memory>
#include <string>

#include "platform/display/movie_clip.hpp"

namespace pf {
class Library;
class ScaleBitmap;
class TextField;
}  // namespace pf

class TalkBox : public pf::MovieClip {
public:
    static constexpr double WRAP_WIDTH = 240;
    static constexpr double PAD_X = 30;
    static constexpr double PAD_Y = 40;

    explicit TalkBox(std::string bubbleClass) : bubbleClass_(std::move(bubbleClass)) {}

    // The library the bubble picture comes from; set by the list before the first text.
    const pf::Library* library = nullptr;
    std::shared_ptr<pf::ScaleBitmap> fukidashiBmp;

    // Sets the text and resizes the bubble around it.
    void writeText(const std::string& textString);
    // Builds the bubble once (the text field and the nine-slice picture).
    void fukidashiBmp9grid();

    pf::TextField* text() const;
    const std::string& bubbleClass() const { return bubbleClass_; }

    static void bindClasses(pf::Library& library);

private:
    std::string bubbleClass_;
    bool textReady_ = false;
};

class TalkBox_I : public TalkBox {
public:
    TalkBox_I() : TalkBox("Fukidashi_I") {}
};

class TalkBox_M : public TalkBox {
public:
    TalkBox_M() : TalkBox("Fukidashi_M") {}
};
