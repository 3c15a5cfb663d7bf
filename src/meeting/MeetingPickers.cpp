#include "meeting/MeetingPickers.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/SoundMaster.hpp"

namespace {

// Takes any display object, since a part may turn out not to be a container; that case, a missing
// path and a part of another type all give null.
template <class T = pf::MovieClip>
T* at(pf::DisplayObject* root, const std::string& path) {
    auto* c = dynamic_cast<pf::DisplayObjectContainer*>(root);
    return c ? dynamic_cast<T*>(c->find(path)) : nullptr;
}

void playSE(SoundMaster* s, const char* name) {
    if (s) s->playSE(name);
}

void setText(pf::DisplayObject* root, const std::string& path, const std::string& text) {
    if (auto* t = at<pf::TextField>(root, path)) {
        t->mouseEnabled = false;
        t->setText(text);
    }
}

pf::DisplayObjectPtr makePicture(const pf::Library* lib, const std::string& cls) {
    return cls.empty() ? nullptr : libraryPicture(lib, cls, "picker");
}

}  // namespace

// --- opinion ----------------------------------------------------------------------------

IkenController::IkenController(pf::MovieClip* ikenAnime, PickerServices services)
    : view_(ikenAnime), cursor_(at(ikenAnime, "selectCursor")), s_(services) {
    viewWait_ = std::make_unique<AnimationController>(nullptr, view_);
    cursorWait_ = std::make_unique<AnimationController>(nullptr, cursor_);
    if (cursor_) cursor_->visible = false;
    for (int k = 1; k <= 3; ++k) {
        auto* b = button(k);
        if (!b || !s_.clickManager) continue;
        // With its children out of the mouse handling, a tap on the button's inner parts counts as
        // a tap on the button itself.
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(b)) c->mouseChildren = false;
        s_.clickManager->addEventListener(b, ClickHandler(pf::ListenerKey{this, "iken" + std::to_string(k)},
                                                          [this, k](pf::Event&) { onTap(k); }));
    }
}

IkenController::~IkenController() {
    if (!s_.clickManager) return;
    for (int k = 1; k <= 3; ++k)
        if (auto* b = button(k)) s_.clickManager->removeEventListener(b);
}

pf::DisplayObject* IkenController::button(int k) const {
    return at<pf::DisplayObject>(view_, "select" + std::to_string(k) + ".button");
}

void IkenController::setButtonsEnabled(bool on) {
    if (!s_.clickManager) return;
    for (int k = 1; k <= 3; ++k)
        if (auto* b = button(k)) s_.clickManager->setClickFlg(b, on);
}

void IkenController::play_loop() {
    viewWait_->play_loop();
    cursorWait_->play_loop();
}

void IkenController::startShowIkenView() {
    // Each question starts from a clean view: no cursor on the last answer, no dimmed buttons.
    if (cursor_) cursor_->visible = false;
    if (s_.clickManager)
        for (int k = 1; k <= 3; ++k)
            if (auto* b = button(k)) s_.clickManager->setDefaultMeido(b, 0);
    // The buttons stay locked until the opening animation ends, so an answer can't be tapped while
    // the view is still moving in.
    setButtonsEnabled(false);
    viewWait_->finishFunc = [this] { setButtonsEnabled(true); };
    viewWait_->startAnimation("showIkenView");
}

// Closing runs in two stages: the cursor blinks on the chosen answer, then the view plays its
// closing animation, and after that the choice is reported. All three buttons are locked
// meanwhile, so a second tap can't change selectNo before it is passed on.
void IkenController::onTap(int key) {
    selectNo = key;
    if (cursor_) {
        if (auto* holder = at<pf::DisplayObject>(view_, "select" + std::to_string(key))) {
            cursor_->x = holder->x;
            cursor_->y = holder->y;
        }
        cursorWait_->finishFunc = [this] {
            viewWait_->finishFunc = [this] {
                // Emptied before the call, so the callback can store the finishFunc for a
                // following question without it being cleared here.
                auto f = std::move(finishFunc);
                finishFunc = nullptr;
                if (f) f(selectNo);
                if (view_) view_->visible = false;
            };
            viewWait_->startAnimation("closeIkenView");
        };
        cursorWait_->startAnimationWithNumber(2);
    }
    playSE(s_.soundMaster, "decision");
    setButtonsEnabled(false);
    // The two answers not chosen are dimmed; startShowIkenView sets them back to 0 for the next
    // question.
    if (s_.clickManager)
        for (int k = 1; k <= 3; ++k)
            if (k != key)
                if (auto* b = button(k)) s_.clickManager->setDefaultMeido(b, -0.5);
}

// --- evidence -----------------------------------------------------------------------------

ShowItemController::ShowItemController(pf::MovieClip* showItemView, pf::MovieClip* showItemAnime,
                                       PickerServices services)
    : view_(showItemView), anime_(showItemAnime), s_(services) {
    wait_ = std::make_unique<AnimationController>(nullptr, anime_);
    if (auto* d = at<pf::DisplayObject>(view_, "itemDetail.decideButton"); d && s_.clickManager)
        s_.clickManager->addEventListener(d, ClickHandler(pf::ListenerKey{this, "decide"}, [this](pf::Event&) { onDecide(); }));
    buildOffer();
}

ShowItemController::~ShowItemController() {
    if (!s_.clickManager) return;
    for (auto* i : registeredIcons_) s_.clickManager->removeEventListener(i);
    if (auto* d = at<pf::DisplayObject>(view_, "itemDetail.decideButton")) s_.clickManager->removeEventListener(d);
    if (auto* c = at<pf::DisplayObject>(view_, "itemDetail.closeButton")) s_.clickManager->removeEventListener(c);
}

// The count includes entry 0 of the day's array, which is not offered: an array of 6 entries
// allows items 1 to 5. A missing table or a day outside it leaves 0, and buildOffer then offers
// nothing.
void ShowItemController::setTotalItem() {
    totalItem = 0;
    if (!s_.pro) return;
    const auto& detail = s_.pro->itemDetail;
    if (detail.is_array() && dayCount >= 0 && static_cast<std::size_t>(dayCount) < detail.size() &&
        detail[static_cast<std::size_t>(dayCount)].is_array())
        totalItem = static_cast<int>(detail[static_cast<std::size_t>(dayCount)].size());
}

// Fills the icons and itemArray from the items held for the day, or for the album's day during
// album play. It runs in the constructor and again on each opening, so it has to clear what the
// previous run left behind.
void ShowItemController::buildOffer() {
    dayCount = s_.foManager ? s_.foManager->getDayCount() : 0;
    if (s_.pro && s_.pro->isPlayingAlbum) dayCount = s_.pro->albumPlayDay;
    setTotalItem();
    // Eleven entries let the icon numbers 1 to 10 serve as indexes directly. Entries without an
    // item stay empty.
    itemArray.assign(11, Offer{});
    // The old handlers go first, because an icon that had an item last time may have none now and
    // would otherwise still open the detail.
    if (s_.clickManager)
        for (auto* i : registeredIcons_) s_.clickManager->removeEventListener(i);
    registeredIcons_.clear();
    for (int i = 1; i <= 10 && totalItem > i; ++i) {
        auto* icon = at<pf::DisplayObjectContainer>(view_, "itemList.icon" + std::to_string(i));
        if (!icon) continue;
        icon->visible = true;
        icon->removeChildren();
        // An item not yet held leaves its icon emptied and without a handler, so it can't be
        // tapped open.
        if (!s_.foManager || s_.foManager->getItemInAll(dayCount, i) <= 0) continue;
        // The loop condition already guarantees this access: totalItem is above i only when pro,
        // the day's array and entry i exist.
        const auto& rec = s_.pro->itemDetail[static_cast<std::size_t>(dayCount)][static_cast<std::size_t>(i)];
        const ScriptValue::Json* chosen = &rec;
        // A record that is an array holds versions of the item, picked by index, with 1 used when
        // no version is set. In an array of 3, version 2 picks the last entry, while version 3 is
        // out of range and the item is skipped with a trace. Item 2 on day 7 uses version 2
        // whatever is stored.
        if (rec.is_array()) {
            int v = s_.foManager->isItemVersion(dayCount, i) ? s_.foManager->getItemVersion(dayCount, i) : 1;
            if (dayCount == 7 && i == 2) v = 2;
            chosen = (v >= 0 && static_cast<std::size_t>(v) < rec.size()) ? &rec[static_cast<std::size_t>(v)] : nullptr;
        }
        if (!chosen || !chosen->is_object()) {
            pf::trace("picker: item " + std::to_string(i) + " of day " + std::to_string(dayCount) + " has no record");
            continue;
        }
        Offer o{ScriptValue::text(*chosen, "Image").value_or(""), ScriptValue::text(*chosen, "Name").value_or(""),
                ScriptValue::text(*chosen, "Body").value_or("")};
        if (auto pic = makePicture(s_.library, o.image)) {
            pic->scaleX = pic->scaleY = 0.45;
            icon->addChild(pic);
        }
        // Stored even when the picture could not be made, so the item can still be opened and read
        // by name and text.
        itemArray[static_cast<std::size_t>(i)] = o;
        icon->mouseChildren = false;
        if (s_.clickManager) {
            s_.clickManager->addEventListener(
                icon, ClickHandler(pf::ListenerKey{this, "icon" + std::to_string(i)}, [this, i](pf::Event&) { onIcon(i); }));
            registeredIcons_.push_back(icon);
        }
    }
}

void ShowItemController::play_loop() {
    wait_->play_loop();
    if (!isDelay) return;
    // The delay between deciding and closing is counted in calls: with a MaxDelayCount of N, N + 1
    // calls count up and the next one resets the counter and finishes.
    if (delayCount > MaxDelayCount) {
        isDelay = false;
        delayCount = 0;
        finish();
    } else {
        ++delayCount;
    }
}

void ShowItemController::startShowItemView() {
    // Items got since the scene was built are offered too.
    buildOffer();
    if (anime_) anime_->y = s_.marginY;
    // Taps inside the view are held back until the opening animation ends. The list is shown and
    // the detail hidden below, whichever of them was open last time.
    if (view_) view_->mouseChildren = false;
    wait_->finishFunc = [this] {
        if (view_) view_->mouseChildren = true;
    };
    wait_->startAnimation("showItemView");
    if (view_) view_->visible = true;
    if (auto* l = at<pf::DisplayObject>(view_, "itemList")) l->visible = true;
    if (auto* d = at<pf::DisplayObject>(view_, "itemDetail")) d->visible = false;
}

// Swaps the list for the detail of one item. The close button gets its handler here and loses it
// again in onClose.
void ShowItemController::onIcon(int key) {
    if (key <= 0 || static_cast<std::size_t>(key) >= itemArray.size()) return;
    selectItemno = key;
    const Offer& o = itemArray[static_cast<std::size_t>(key)];
    if (auto* d = at<pf::DisplayObject>(view_, "itemDetail")) d->visible = true;
    if (auto* l = at<pf::DisplayObject>(view_, "itemList")) l->visible = false;
    if (auto* c = at<pf::DisplayObject>(view_, "itemDetail.closeButton"); c && s_.clickManager)
        s_.clickManager->addEventListener(c, ClickHandler(pf::ListenerKey{this, "close"}, [this](pf::Event&) { onClose(); }));
    if (auto* holder = at<pf::DisplayObjectContainer>(view_, "itemDetail.itemIcon")) {
        // Takes out the previous item's picture if it still exists, or else the layout's dummy, so
        // pictures don't pile up in the holder. If the new picture can't be made the holder is
        // left without one.
        if (auto old = detailPicture_.lock()) holder->removeChild(old.get());
        else if (auto* dummy = holder->find("dummy")) holder->removeChild(dummy);
        if (auto pic = makePicture(s_.library, o.image)) {
            pic->scaleX = pic->scaleY = 0.45;
            holder->addChild(pic);
            detailPicture_ = pic;
        }
    }
    setText(view_, "itemDetail.titleText", o.name);
    setText(view_, "itemDetail.detailText", o.body);
    playSE(s_.soundMaster, "click");
}

void ShowItemController::onClose() {
    if (auto* d = at<pf::DisplayObject>(view_, "itemDetail")) d->visible = false;
    if (auto* l = at<pf::DisplayObject>(view_, "itemList")) l->visible = true;
    if (auto* c = at<pf::DisplayObject>(view_, "itemDetail.closeButton"); c && s_.clickManager)
        s_.clickManager->removeEventListener(c);
    playSE(s_.soundMaster, "click");
}

void ShowItemController::onDecide() {
    // Deciding needs a chosen item and no delay already running, so a second tap during the delay
    // only plays the sound and doesn't restart the count.
    if (selectItemno != 0 && !isDelay) {
        // The caller gets the picture's class name, not the item number; the number follows
        // through finishFunc when the delay is over.
        if (showDecideItemViewFunc) showDecideItemViewFunc(itemArray[static_cast<std::size_t>(selectItemno)].image);
        isDelay = true;
        delayCount = 0;
        if (auto* d = at<pf::DisplayObject>(view_, "itemDetail")) d->visible = false;
        if (auto* l = at<pf::DisplayObject>(view_, "itemList")) l->visible = false;
        if (view_) view_->mouseChildren = false;
        if (anime_) anime_->gotoAndPlay("closeItemView");
    }
    playSE(s_.soundMaster, "decision");
}

// The decided item's display is closed before the choice is reported, so finishFunc can bring up
// the next thing without it being closed again. Unlike the other two pickers, this one keeps
// finishFunc, and it is called for later decisions too until it is replaced.
void ShowItemController::finish() {
    if (view_) view_->mouseChildren = true;
    if (anime_) anime_->visible = false;
    if (closeDecideItemViewFunc) closeDecideItemViewFunc();
    if (finishFunc) finishFunc(selectItemno);
}

// --- witness --------------------------------------------------------------------------------

CharaSelectController::CharaSelectController(pf::MovieClip* animeMC, pf::MovieClip* viewMC, PickerServices services)
    : anime_(animeMC), view_(viewMC), s_(services) {
    animeWait_ = std::make_unique<AnimationController>(nullptr, anime_);
    listWait_ = std::make_unique<AnimationController>(nullptr, at(view_, "charaList"));
    if (s_.clickManager) {
        if (auto* b = at<pf::DisplayObject>(view_, "selectButton"))
            s_.clickManager->addEventListener(b, ClickHandler(pf::ListenerKey{this, "select"}, [this](pf::Event&) { onSelect(); }));
        if (auto* l = at<pf::DisplayObject>(view_, "leftArrow"))
            s_.clickManager->addEventListener(l, ClickHandler(pf::ListenerKey{this, "left"}, [this](pf::Event&) { onArrow(2); }));
        if (auto* r = at<pf::DisplayObject>(view_, "rightArrow"))
            s_.clickManager->addEventListener(r, ClickHandler(pf::ListenerKey{this, "right"}, [this](pf::Event&) { onArrow(1); }));
    }
}

CharaSelectController::~CharaSelectController() {
    if (!s_.clickManager) return;
    for (const char* n : {"selectButton", "leftArrow", "rightArrow"})
        if (auto* b = at<pf::DisplayObject>(view_, n)) s_.clickManager->removeEventListener(b);
}

void CharaSelectController::play_loop() {
    animeWait_->play_loop();
    listWait_->play_loop();
}

void CharaSelectController::setCharaList() {
    for (int slot = 1; slot <= 7; ++slot) {
        auto* holder = at<pf::DisplayObjectContainer>(view_, "charaList.itemIcon" + std::to_string(slot));
        if (!holder) continue;
        const int member = charaNameArray[static_cast<std::size_t>(slot == 7 ? 0 : slot - 1)];
        replacePicture(holder, s_.library, "CharaDef" + std::to_string(member), "picker");
    }
    const int c = centre();
    setText(view_, "nameMC.nameText",
            c >= 0 && static_cast<std::size_t>(c) < Pro::nameArray.size() ? std::string(Pro::nameArray[c]) : "");
}

void CharaSelectController::setControlsEnabled(bool on) {
    if (!s_.clickManager) return;
    for (const char* n : {"leftArrow", "rightArrow", "selectButton"})
        if (auto* b = at<pf::DisplayObject>(view_, n)) s_.clickManager->setClickFlg(b, on);
}

void CharaSelectController::startShowCharaSelect() {
    if (view_) view_->mouseChildren = false;
    animeWait_->finishFunc = [this] {
        if (view_) view_->mouseChildren = true;
    };
    animeWait_->startAnimation("showCharaSelect");
    setCharaList();
    // Notes the visibility of each clip in visibleMC at the same index before hiding it, so
    // onSelect can restore it. Null clips get an entry too, which keeps the two lists in step.
    wasVisible_.clear();
    for (auto* p : visibleMC) {
        wasVisible_.push_back(p && p->visible);
        if (p) p->visible = false;
    }
    // Brings back the slots that the previous onSelect hid.
    for (int slot = 1; slot <= 7; ++slot)
        if (auto* h = at<pf::DisplayObject>(view_, "charaList.itemIcon" + std::to_string(slot))) h->visible = true;
    setControlsEnabled(true);
}

// Turns the row by one place: with 1 2 3 4 5 6, key 2 gives 6 1 2 3 4 5 and any other key gives 2
// 3 4 5 6 1. The order changes at once, but the pictures follow only after the slide, so the old
// ones are seen moving.
void CharaSelectController::onArrow(int key) {
    auto* list = at(view_, "charaList");
    if (key == 2) {
        std::rotate(charaNameArray.rbegin(), charaNameArray.rbegin() + 1, charaNameArray.rend());
        listWait_->startAnimation("moveLeftItem");
    } else {
        std::rotate(charaNameArray.begin(), charaNameArray.begin() + 1, charaNameArray.end());
        listWait_->startAnimation("moveRightItem");
    }
    // Locked until the slide ends; another tap would turn the order again while the pictures still
    // show the old one.
    setControlsEnabled(false);
    listWait_->finishFunc = [this, list] {
        if (list) list->gotoAndStop(list->currentFrame() + 1);
        setCharaList();
        setControlsEnabled(true);
    };
}

void CharaSelectController::onSelect() {
    playSE(s_.soundMaster, "decision");
    // Only slot 4 stays in view while the picker closes.
    for (int slot = 1; slot <= 7; ++slot)
        if (auto* h = at<pf::DisplayObject>(view_, "charaList.itemIcon" + std::to_string(slot))) h->visible = slot == 4;
    setControlsEnabled(false);
    if (view_) view_->mouseChildren = false;
    animeWait_->finishFunc = [this] {
        if (view_) view_->mouseChildren = true;
        if (anime_) anime_->visible = false;
        // What was shown before opening comes back, and only that.
        for (std::size_t i = 0; i < visibleMC.size(); ++i)
            if (visibleMC[i]) visibleMC[i]->visible = i < wasVisible_.size() ? wasVisible_[i] : true;
        auto f = std::move(finishFunc);
        finishFunc = nullptr;
        if (f) f(centre());
    };
    animeWait_->startAnimation("closeCharaSelect");
    // startFunc runs as the closing begins and finishFunc when it has ended. Both are used once,
    // so the caller has to set them again for the next opening.
    auto s = std::move(startFunc);
    startFunc = nullptr;
    if (s) s();
}
