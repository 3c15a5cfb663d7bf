/*
 * Sizes a speech bubble to its text. `writeText` makes sure the text field and picture are ready,
 * measures the text, wraps it if it is too wide, then stretches the picture and centres both on
 * the box's own y of 0. The `library` pointer has to be set before the first text, because the
 * picture is fetched then and kept.
 */
#include "story/TalkBox.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"

void TalkBox::bindClasses(pf::Library& library) {
    library.bindClass<TalkBox_I>("TalkBox_I");
    library.bindClass<TalkBox_M>("TalkBox_M");
}

pf::TextField* TalkBox::text() const { return dynamic_cast<pf::TextField*>(getChildByName("talk_txt")); }

// Text field and picture have separate guards. If the holder is missing, `fukidashiBmp` stays null
// and the next text tries again.
void TalkBox::fukidashiBmp9grid() {
    if (!textReady_) {
        if (pf::TextField* t = text()) {
            t->setMultiline(true);
            t->setWordWrap(false);
            t->setAutoSize(pf::AutoSize::Left);
            t->setText("");
            t->mouseEnabled = false;
        }
        textReady_ = true;
    }
    if (fukidashiBmp) return;
    auto* holder = dynamic_cast<pf::DisplayObjectContainer*>(getChildByName("_fukidashi"));
    if (!holder) {
        pf::trace("TalkBox: no bubble holder _fukidashi");
        return;
    }
    pf::BitmapDataPtr data;
    if (library) {
        try {
            data = library->bitmapData(bubbleClass_);
        } catch (const std::exception& e) {
            pf::trace(std::string("TalkBox: ") + e.what());
        }
    }
    // Without a usable picture, a plain white one stands in, so the text still has a bubble behind
    // it.
    if (!data) data = std::make_shared<pf::BitmapData>(152, 115, 0xFFFFFFFF);
    holder->removeChildren();
    fukidashiBmp = std::make_shared<pf::ScaleBitmap>(data, pf::Rect{16, 31, 120, 53});
    holder->addChild(fukidashiBmp);
}

void TalkBox::writeText(const std::string& textString) {
    fukidashiBmp9grid();
    pf::TextField* t = text();
    if (!t) {
        pf::trace("TalkBox: no text field talk_txt");
        return;
    }
    // Wrapping left on by an earlier long text would limit the measured width, so it is switched
    // off before measuring.
    t->setWordWrap(false);
    t->setText(textString);
    // The autosized width: the text's own width and the field's gutters.
    if (t->textWidth() + 2 * pf::TextField::kGutter > WRAP_WIDTH) {
        t->setWordWrap(true);
        t->setWidth(WRAP_WIDTH);
    }
    auto* holder = getChildByName("_fukidashi");
    if (fukidashiBmp) {
        // A wrapped text fills the wrap width, so every wrapped bubble is as wide.
        const double w = t->wordWrap() ? WRAP_WIDTH : t->textWidth();
        // A text 100 wide gets a picture 130 wide; a wrapped one gets 240 + 30 = 270.
        fukidashiBmp->drawWidth = w + PAD_X;
        fukidashiBmp->drawHeight = t->textHeight() + PAD_Y;
    }
    if (holder) {
        // `TalkScroll::setCell` counts on this centring when it places the bubble by half its
        // height.
        holder->y = -holder->height() / 2;
        t->y = holder->y + holder->height() / 2 - t->height() / 2;
    }
}
