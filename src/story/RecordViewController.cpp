#include "story/RecordViewController.hpp"

#include <algorithm>
#include <utility>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "story/StoryView.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyFileObject.hpp"
#include "system/PopupView.hpp"
#include "system/SoundMaster.hpp"
#include "system/TextReplace.hpp"

namespace {
const ScriptValue::Json* index(const ScriptValue::Json* v, int i) { return ScriptValue::element(v, i); }
std::string field(const ScriptValue::Json* record, const char* key) {
    if (!record || !record->is_object()) return "";
    return ScriptValue::text(*record, key).value_or("");
}
}  // namespace

RecordViewController::RecordViewController(pf::MovieClip* viewMC, PopupView* popup, Services services)
    : popupView(popup), view(viewMC), s_(std::move(services)) {
    auto clip = [this](const std::string& p) { return dynamic_cast<pf::MovieClip*>(part(p)); };
    closeButton_ = clip("closeButton");
    tabButtons = {nullptr, clip("tabButton1"), clip("tabButton2"), clip("tabButton3")};
    storyView = dynamic_cast<StoryView*>(part("storyView"));
    tabViews = {nullptr, clip("itemView"), clip("memberView"), storyView, clip("memberDetailView")};

    for (int k = 1; k <= TAB_COUNT; ++k) {
        listenKeyed(tabButtons[static_cast<std::size_t>(k)], k, [this, k] { onTabButton(k); });
        if (tabButtons[static_cast<std::size_t>(k)]) tabButtons[static_cast<std::size_t>(k)]->gotoAndStop(2);
    }
    if (tabButtons[1]) tabButtons[1]->gotoAndStop(1);
    for (int n = 1; n <= Pro::MAX_CHAR_COUNT; ++n)
        listenKeyed(part("memberView.iconButton" + std::to_string(n)), n, [this, n] { onIconButton(n); });
    listen(closeButton_, 0, &RecordViewController::onCloseButton);
    listen(part("itemView.tweetButton"), 0, &RecordViewController::onItemTweet);
    listen(part("memberDetailView.tweetButton"), 0, &RecordViewController::onProfileTweet);
    for (int i = 1; i <= SLOT_COUNT; ++i)
        listenKeyed(part("itemView.itemButton" + std::to_string(i)), i, [this, i] { onItemButton(i); });
    listenKeyed(part("itemView.LArrowButton"), 1, [this] { onArrow(false); });
    listenKeyed(part("itemView.RArrowButton"), 2, [this] { onArrow(true); });
    // The description area's backdrop takes no taps.
    if (pf::DisplayObject* back = part("itemView.itemDetail.back")) {
        back->mouseEnabled = false;
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(back)) c->mouseChildren = false;
    }

    for (std::size_t v = 1; v < tabViews.size(); ++v)
        if (tabViews[v]) tabViews[v]->visible = (v == 1);

    replaceSerifText = std::make_unique<TextReplace>(text("memberDetailView.detailText2"));
    maxItemPageNo = (s_.foManager && s_.foManager->getTrueRoot() > 0) ? TRUE_ROUTE_PAGE : 5;
    itemPageNo = currentDayPage();
    setArrowVisible();
    if (storyView) storyView->_ini(s_.story);
    setItemTexts(itemPageNo, 0);
}

// Defaulted here because the unique_ptr needs the complete TextReplace, which the header only
// declares.
RecordViewController::~RecordViewController() = default;

pf::DisplayObject* RecordViewController::part(const std::string& path) {
    // A part missing from the layout is traced by its path and given as null. Code that asks
    // view->find directly, as for newMark, leaves no trace.
    pf::DisplayObject* o = view ? view->find(path) : nullptr;
    if (!o) pf::trace("RecordViewController: the layout has no " + path);
    return o;
}

pf::TextField* RecordViewController::text(const std::string& path) { return dynamic_cast<pf::TextField*>(part(path)); }

void RecordViewController::listenKeyed(pf::DisplayObject* o, int key, std::function<void()> fn) {
    // Without a click manager no tap is registered. alive_ goes along because fn holds this, which
    // must not be used once the controller is gone.
    if (s_.myClickManager) listenKeyedWhileAlive(*s_.myClickManager, o, key, alive_, std::move(fn));
}

void RecordViewController::listen(pf::DisplayObject* o, int key, void (RecordViewController::*fn)()) {
    listenKeyed(o, key, [this, fn] { (this->*fn)(); });
}

void RecordViewController::click() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

// The current day's page, kept within the pages there are (day 0 opens on page 1).
int RecordViewController::currentDayPage() {
    const int day = s_.foManager ? s_.foManager->getDayCount() : 1;
    return std::clamp(day, 1, maxItemPageNo);
}

void RecordViewController::play_loop() {
    // The album is stepped whichever tab is showing.
    if (storyView) storyView->play_loop();
}

void RecordViewController::open(bool onlyItemTab) {
    if (!popupView || !view) return;
    if (auto* pop = dynamic_cast<pf::MovieClip*>(view->parent())) popupView->pushNewView(pop);
    itemPageNo = currentDayPage();
    setRecordItem(itemPageNo);
    if (onlyItemTab) setOnlyItemTab();
    popupView->finishAnimationFunction = guarded(alive_, [this] { finishShowAnimation(); });
}

const ScriptValue::Json* RecordViewController::itemRecord(int page, int itemNo) {
    if (!s_.pro) return nullptr;
    const Json& detail = s_.pro->itemDetail;
    if (page == TRUE_ROUTE_PAGE) {
        const Json* r = index(index(&detail, 7), itemNo);
        // Item 2 of day 7 is an array of versions, and this page takes entry 1 whatever version is
        // held.
        return itemNo == 2 ? index(r, 1) : r;
    }
    const Json* r = index(index(&detail, page), itemNo);
    // An array entry holds the versions of one item, and the held version is the index: version 1
    // gives the second. Without the ITEM_VERSIONED flag the array itself is returned, and as it is
    // not an object, setRecordItem shows the slot as empty.
    if (r && r->is_array() && s_.foManager && (s_.foManager->getItemInAll(page, itemNo) & MyFileObjectManager::ITEM_VERSIONED))
        return index(r, s_.foManager->getItemVersion(page, itemNo));
    return r;
}

void RecordViewController::showPicture(pf::DisplayObjectContainer* holder, const std::string& cls, pf::Rect fit) {
    if (!holder) return;
    // Cleared first, so an empty class name or one the library lacks leaves the holder blank
    // instead of keeping the former picture.
    holder->removeChildren();
    if (cls.empty()) return;
    if (!s_.library || !s_.library->has(cls)) {
        pf::trace("RecordViewController: the library has no " + cls);
        return;
    }
    pf::DisplayObject* picture = holder->addChild(s_.library->create(cls));
    // A picture larger than its slot is shrunk to fit it (the slot's backdrop gives the size).
    if (fit.width > 0 && fit.height > 0 && picture) {
        // The bounds are in the picture's own coordinates, so b.x and b.y tell how far its drawing
        // lies from its origin. A 200 x 100 picture drawn around its origin (b.x -100, b.y -50) in
        // a 100 x 100 slot gets k 0.5, x = 0 + 50 and y = 25 + 25, and so sits centred. The
        // smaller ratio keeps both sides inside the slot.
        const pf::Rect b = picture->getBounds(picture);
        if (b.width > fit.width || b.height > fit.height) {
            const double k = std::min(fit.width / b.width, fit.height / b.height);
            picture->scaleX = picture->scaleY = k;
            picture->x = (fit.width - b.width * k) / 2 - b.x * k;
            picture->y = (fit.height - b.height * k) / 2 - b.y * k;
        }
    }
}

// dayCount is a page number here, with 6 for the true-route page. The chapter title and the arrows
// follow itemPageNo instead, so a caller sets that to the same page first.
void RecordViewController::setRecordItem(int dayCount) {
    MyFileObjectManager* fo = s_.foManager;
    for (int i = 1; i <= SLOT_COUNT; ++i) {
        const std::string slot = "itemView.itemButton" + std::to_string(i);
        pf::DisplayObject* button = part(slot);
        if (!button) continue;
        // Without a view, part has returned null and the slot was skipped, so view can be used
        // directly from here on.
        auto* holder = dynamic_cast<pf::DisplayObjectContainer*>(view->find(slot + ".image"));
        pf::DisplayObject* newMark = view->find(slot + ".newMark");
        if (newMark) newMark->visible = false;
        bool got = false;
        bool isNew = false;
        if (fo && dayCount == TRUE_ROUTE_PAGE) {
            // Both counters must reach the slot number: with getTrueRoot at 3 and getTrueItem at
            // 2, slots 1 and 2 are held and slot 3 is not.
            got = fo->getTrueRoot() >= i && fo->getTrueItem() >= i;
            isNew = got && (fo->getItemInAll(7, i) & MyFileObjectManager::ITEM_NEW);
        } else if (fo) {
            // The value is a set of flags: above 0 the item is held, and ITEM_NEW is one bit of
            // it.
            const int bits = fo->getItemInAll(dayCount, i);
            got = bits > 0;
            isNew = got && (bits & MyFileObjectManager::ITEM_NEW);
        }
        const Json* record = got ? itemRecord(dayCount, i) : nullptr;
        // A gap in the table (an empty entry) shows nothing and takes no taps.
        got = got && record && record->is_object() && !record->empty();
        if (s_.myClickManager) s_.myClickManager->setClickFlg(button, got);
        pf::Rect fit;
        if (pf::DisplayObject* back = view->find(slot + ".slot")) fit = back->getBounds(back);
        showPicture(holder, got ? field(record, "Image") : std::string(), fit);
        if (newMark) newMark->visible = isNew && got;
        button->visible = true;
    }
    if (auto* title = dynamic_cast<pf::MovieClip*>(part("itemView.chapterTitle"))) title->gotoAndStop(itemPageNo);
    setArrowVisible();
}

// Item 0 means no selection: both texts become "-", and the marker and the tweet button are
// hidden. Another number selects that slot, moves the marker onto it and clears its new mark, both
// in the stored flags and on the screen.
void RecordViewController::setItemTexts(int dayCount, int itemNo) {
    std::string title = "-", detail = "-";
    pf::DisplayObject* maker = part("itemView.maker");
    pf::DisplayObject* tweet = part("itemView.tweetButton");
    if (itemNo == 0) {
        if (maker) maker->visible = false;
        if (tweet) tweet->visible = false;
    } else {
        const Json* record = itemRecord(dayCount, itemNo);
        // A record that is not found gives empty texts, not the "-" of an empty selection.
        title = field(record, "Name");
        detail = field(record, "Body");
        if (pf::DisplayObject* slot = part("itemView.itemButton" + std::to_string(itemNo)); slot && maker) {
            maker->x = slot->x;
            maker->y = slot->y;
            maker->visible = true;
        }
        // Page 6 is turned back into day 7, as in itemRecord: slot 3 of page 6 clears the mark of
        // item 3 of day 7.
        if (s_.foManager) s_.foManager->setNewItem(dayCount == TRUE_ROUTE_PAGE ? 7 : dayCount, itemNo, false);
        // Written now: a mark the player has cleared must not come back after a crash.
        if (s_.so) s_.so->flush();
        if (pf::DisplayObject* mark = view->find("itemView.itemButton" + std::to_string(itemNo) + ".newMark"))
            mark->visible = false;
        if (tweet) tweet->visible = true;
    }
    if (auto* t = text("itemView.itemDetail.titleText")) t->setText(title);
    if (auto* t = text("itemView.itemDetail.detailText")) t->setText(detail);
}

// A profile is an array: entry 0 is the name, entries 1, 3 and 4 are plain texts and entry 2 is a
// pair of texts. A missing profile is traced but does not end the method: the texts are set to
// empty, so those of the former member do not stay.
void RecordViewController::setProfile(int charaNo) {
    const Json* profile = s_.pro ? index(&s_.pro->profileObject, charaNo) : nullptr;
    if (!profile || !profile->is_array()) pf::trace("RecordViewController: no profile " + std::to_string(charaNo));
    auto entry = [&](int k) {
        const Json* e = index(profile, k);
        return e ? ScriptValue::text(*e).value_or("") : std::string();
    };
    const Json* pair = index(profile, 2);
    auto pairText = [&](int k) {
        const Json* e = index(pair, k);
        return e ? ScriptValue::text(*e).value_or("") : std::string();
    };
    if (auto* t = text("memberDetailView.nameText")) t->setText(entry(0));
    if (auto* t = text("memberDetailView.detailText1")) t->setText(entry(1));
    // Both texts of the pair go in with one call, through the object the constructor built on
    // detailText2.
    if (replaceSerifText) replaceSerifText->replace({{"text1", pairText(0)}, {"text2", pairText(1)}});
    if (auto* t = text("memberDetailView.detailText3")) t->setText(entry(3));
    if (auto* t = text("memberDetailView.detailText4")) t->setText(entry(4));
    showPicture(dynamic_cast<pf::DisplayObjectContainer*>(part("memberDetailView.image")), "CharaDef" + std::to_string(charaNo));
}

// Page 1 hides the left arrow, the last page the right one; only a middle page shows both.
void RecordViewController::setArrowVisible() {
    pf::DisplayObject* l = part("itemView.LArrowButton");
    pf::DisplayObject* r = part("itemView.RArrowButton");
    if (!l || !r) return;
    if (itemPageNo <= 1) {
        l->visible = false;
    } else if (itemPageNo >= maxItemPageNo) {
        r->visible = false;
    } else {
        l->visible = true;
        r->visible = true;
    }
    if (auto* title = dynamic_cast<pf::MovieClip*>(part("itemView.chapterTitle"))) title->gotoAndStop(itemPageNo);
}

// No method here shows the two buttons again, so they stay hidden at later openings of the same
// view.
void RecordViewController::setOnlyItemTab() {
    if (tabButtons[2]) tabButtons[2]->visible = false;
    if (tabButtons[3]) tabButtons[3]->visible = false;
}

void RecordViewController::finishShowAnimation() {
    // By now open has chosen its page with the old count: on day 6 with a count of 5, this opening
    // stays on page 5. The count is never lowered here.
    if (s_.foManager && s_.foManager->getTrueRoot() > 0) maxItemPageNo = TRUE_ROUTE_PAGE;
}

void RecordViewController::onTabButton(int k) {
    click();
    // The profile is entry 4, which the loop up to TAB_COUNT does not reach, so it is hidden
    // separately.
    if (tabViews[4]) tabViews[4]->visible = false;
    if (k == 1) {
        tabStatus = TabStatus::ITEM_TAB;
        pf::DisplayObject* l = part("itemView.LArrowButton");
        pf::DisplayObject* r = part("itemView.RArrowButton");
        if (l && r) {
            // Both arrows are worked out from the page: page 1 of 5 hides the left and shows the
            // right.
            l->visible = itemPageNo > 1;
            r->visible = itemPageNo < maxItemPageNo;
        }
    } else {
        tabStatus = k == 2 ? TabStatus::MEMBER_TAB : TabStatus::STORY_TAB;
    }
    for (int v = 1; v <= TAB_COUNT; ++v) {
        const auto i = static_cast<std::size_t>(v);
        if (tabViews[i]) tabViews[i]->visible = (v == k);
        if (tabButtons[i]) tabButtons[i]->gotoAndStop(v == k ? 1 : 2);
    }
    // Out of a profile the button closes the view again, and looks it.
    if (closeButton_) closeButton_->gotoAndStop(1);
}

void RecordViewController::onIconButton(int n) {
    click();
    // The tab buttons are left alone, so the member tab keeps its selected frame while the profile
    // stands in for its page.
    for (int v = 1; v <= TAB_COUNT; ++v)
        if (tabViews[static_cast<std::size_t>(v)]) tabViews[static_cast<std::size_t>(v)]->visible = false;
    if (tabViews[4]) tabViews[4]->visible = true;
    tabStatus = TabStatus::MEMBER_DETAIL_TAB;
    if (closeButton_) closeButton_->gotoAndStop(2);
    setProfile(n);
}

void RecordViewController::onItemButton(int i) {
    click();
    setItemTexts(itemPageNo, i);
}

void RecordViewController::onArrow(bool right) {
    click();
    const int next = itemPageNo + (right ? 1 : -1);
    // Checked before itemPageNo changes: on page 5 of 5 a right tap gives 6 and ends here, with
    // only the click sound played.
    if (next < 1 || next > maxItemPageNo) return;
    itemPageNo = next;
    setArrowVisible();
    setRecordItem(itemPageNo);
    // The selection belonged to the page just left; without this its texts and marker would stay
    // beside other items.
    setItemTexts(itemPageNo, 0);
}

void RecordViewController::onCloseButton() {
    click();
    // One button serves two levels: in a profile it goes back to the member list, elsewhere it
    // closes the popup.
    if (tabStatus == TabStatus::MEMBER_DETAIL_TAB) {
        tabStatus = TabStatus::MEMBER_TAB;
        if (tabViews[4]) tabViews[4]->visible = false;
        if (tabViews[2]) tabViews[2]->visible = true;
        if (closeButton_) closeButton_->gotoAndStop(1);
        return;
    }
    if (popupView) popupView->popView();
}

void RecordViewController::onItemTweet() {
    auto* t = text("itemView.itemDetail.titleText");
    auto* d = text("itemView.itemDetail.detailText");
    if (!s_.sendForImage || !t || !d) return;
    pf::BitmapDataPtr picture = s_.library && s_.library->has("SNSImage0") ? s_.library->bitmapData("SNSImage0") : nullptr;
    s_.sendForImage(t->text() + " : " + d->text(), picture);
}

void RecordViewController::onProfileTweet() {
    auto* n = text("memberDetailView.nameText");
    auto* d = text("memberDetailView.detailText1");
    if (!s_.sendForImage || !n || !d) return;
    pf::BitmapDataPtr picture = s_.library && s_.library->has("SNSImage0") ? s_.library->bitmapData("SNSImage0") : nullptr;
    s_.sendForImage(n->text() + "\n" + d->text(), picture);
}
