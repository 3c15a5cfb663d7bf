#include "system/PopupView.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"

PopupView::PopupView() {
    // Hidden until a view is pushed; the backdrop catches taps for the popup as a whole.
    visible = false;
    mouseChildren = false;
    x = 320;
    y = 480;
}

void PopupView::bindClass(pf::Library& library) { library.bindClass<PopupView>("PopupView"); }

void PopupView::_init(pf::DisplayObject*) {}

pf::MovieClip* PopupView::background() const {
    return dynamic_cast<pf::MovieClip*>(getChildByName("background"));
}

void PopupView::resetBackground() {
    if (pf::MovieClip* bg = background()) bg->gotoAndStop(1);
}

void PopupView::shadeBackground() {
    // A view over another keeps the one below readable (it often holds what the top one asks
    // about): the backdrop's frame 2, a lighter shade, when it has one.
    pf::MovieClip* bg = background();
    if (bg && bg->totalFrames() >= 2) bg->gotoAndStop(viewQueue.size() > 1 ? 2 : 1);
}

// addChild() gets an owning pointer taken from the object itself, so an object that no shared_ptr
// owns is left where it is.
void PopupView::raise(pf::DisplayObject* o) {
    pf::DisplayObjectContainer* p = parent();
    if (!p || !o) return;
    if (auto keep = o->weak_from_this().lock()) p->addChild(keep);
}

void PopupView::restack(bool showTop) {
    if (viewQueue.empty()) {
        visible = false;
        return;
    }
    raise(this);
    pf::MovieClip* top = viewQueue.back().get();
    raise(top);
    if (showTop) top->visible = true;
    shadeBackground();
}

void PopupView::finishPendingClose() {
    if (!animationView || popupViewStatus != PopupViewStatus::CLOSE_ANIMATION) return;
    // Left alone, the closing view would stay on the stack under the new one and the next
    // end would take the wrong view off.
    auto v = std::move(animationView);
    animationView = nullptr;
    std::erase(viewQueue, v);
    v->visible = false;
    resetBackground();
    popupViewStatus = PopupViewStatus::NOT_SHOWING;
}

void PopupView::pushNewView(pf::MovieClip* newView, bool startAnimation) {
    if (!newView || !parent() || newView->parent() != parent()) {
        pf::trace(TRACE_OTHER_PARENT);
        return;
    }
    auto view = std::static_pointer_cast<pf::MovieClip>(newView->weak_from_this().lock());
    if (!view) {
        pf::trace(TRACE_OTHER_PARENT);
        return;
    }
    finishPendingClose();
    visible = true;
    view->visible = true;
    raise(this);
    raise(view.get());
    std::erase(viewQueue, view);
    viewQueue.push_back(view);
    shadeBackground();
    popupViewStatus = PopupViewStatus::SHOWING;
    if (startAnimation && view->totalFrames() > 1) {
        popupViewStatus = PopupViewStatus::START_ANIMATION;
        animationView = view;
        view->gotoAndPlay(2);
    }
}

void PopupView::popView(bool isAnimation) {
    if (viewQueue.empty()) {
        pf::trace(TRACE_NO_VIEW);
        visible = false;
        return;
    }
    auto top = viewQueue.back();
    viewQueue.pop_back();
    if (top->currentFrame() == top->totalFrames() || !isAnimation) {
        // Its segment, if one was tracked, no longer means anything.
        if (animationView == top) animationView = nullptr;
        resetBackground();
        top->visible = false;
        restack(true);
        return;
    }
    // The view stays on the stack while it closes. With 20 frames and an opening stop at 10, it
    // plays from 11, and play_loop() takes it off once it stops.
    viewQueue.push_back(top);
    popupViewStatus = PopupViewStatus::CLOSE_ANIMATION;
    animationView = top;
    top->gotoAndPlay(top->currentFrame() + 1);
}

void PopupView::removeAllView() {
    if (viewQueue.empty()) {
        pf::trace(TRACE_NO_VIEW);
        visible = false;
        return;
    }
    for (auto& v : viewQueue) v->visible = false;
    viewQueue.clear();
    visible = false;
    // Nothing is left whose end could be reported.
    animationView = nullptr;
    finishAnimationFunction = nullptr;
    popupViewStatus = PopupViewStatus::NOT_SHOWING;
}

void PopupView::play_loop() {
    if (!animationView || animationView->isPlaying()) return;
    pf::trace(TRACE_ANIMATION_END);
    auto v = std::move(animationView);
    animationView = nullptr;
    if (popupViewStatus == PopupViewStatus::CLOSE_ANIMATION) {
        std::erase(viewQueue, v);
        v->visible = false;
        resetBackground();
        restack(false);
        popupViewStatus = PopupViewStatus::NOT_SHOWING;
    } else {
        popupViewStatus = PopupViewStatus::SHOWING;
    }
    if (finishAnimationFunction) {
        // Moved out and cleared before the call, so the callback can set a new one or push another
        // view without having it wiped afterwards.
        auto fn = std::move(finishAnimationFunction);
        finishAnimationFunction = nullptr;
        fn();
    }
}
