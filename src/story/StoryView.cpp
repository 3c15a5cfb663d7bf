#include "story/StoryView.hpp"

#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/EndingStatus.hpp"
#include "scenario/GameOverScript.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyScroll.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"

StoryView::StoryView() {
    // The album shows whenever its tab does; the panel base starts hidden.
    visible = true;
}

StoryView::~StoryView() {
    // `myScroll` is null when the layout had no container. The destructor sits here because the
    // header only forward-declares `MyScroll`, and `unique_ptr` needs the full type to delete it.
    if (myScroll) myScroll->_remove();
}

void StoryView::bindClass(pf::Library& library) { library.bindClass<StoryView>("StoryView"); }

// Bands of 20 points share an index: 1 to 20 give 0, 21 to 40 give 1, 181 to 199 give 9. A total
// of 130 is 6.5 bands, rounded up to 7, less one, so 6. The formula alone would give 9 for 200,
// hence the separate case for 10, and it gives -1 for 0, hence the clamp. The result indexes
// `maskPositions`, so it has to stay within 0 to 10.
int StoryView::starIndex(int total) {
    if (total >= 200) return 10;
    const int n = static_cast<int>(std::ceil(total / 20.0)) - 1;
    return n < 0 ? 0 : n;
}

template <class T>
T* StoryView::part(const std::string& path) const {
    // The cast gives null both for a missing part and for one of another type, and the trace reads
    // the same for either. Callers have to test the result.
    T* t = dynamic_cast<T*>(find(path));
    if (!t) pf::trace("StoryView: the layout has no " + path);
    return t;
}

void StoryView::listen(pf::DisplayObject* o, int key, std::function<void()> fn) {
    if (s_.myClickManager) listenKeyedWhileAlive(*s_.myClickManager, o, key, alive_, std::move(fn));
}

// A drag that ends on a button is a scroll, not a tap.
bool StoryView::moving() const { return myScroll && myScroll->isMove(); }

// Starts the list afresh: the old scroller is removed and destroyed before a new one takes the
// same container, and the container returns to its laid-out position. `container_def_Y` must hold
// that position before the first call.
void StoryView::initScroll() {
    if (!container) return;
    if (myScroll) myScroll->_remove();
    myScroll.reset();
    container->y = container_def_Y;
    if (scrollMask) container->mask = scrollMask->self();
    myScroll = std::make_unique<MyScroll>(container, stage());
    myScroll->_start();
}

void StoryView::_ini(const Services& services) {
    s_ = services;
    if (built_) return;
    built_ = true;
    scrollMask = part<pf::DisplayObject>("scrollMask");
    container = part<pf::DisplayObjectContainer>("container");
    if (!container) return;
    fitDisplay();
    listen(container->getChildByName("opButton"), 0, [this] { onOpButton(); });
    setBadendButtons();
    setStartStoryButtons();
    setScores();
    setEndButtons();
}

void StoryView::fitDisplay() {
    // The mask keeps its height, or loses the odd pixel of the split margins.
    if (scrollMask) {
        const int extra = s_.displaynHeight - s_.stageHeight;
        const int half = extra > 0 ? (extra + 1) / 2 : 0;
        if (extra > 0) scrollMask->setHeight(scrollMask->height() + (extra - 2 * half));
    }
    container_def_Y = container->y;
    initScroll();
}

void StoryView::setBadendButtons() {
    MyFileObjectManager* fo = s_.foManager;
    Pro* pro = s_.pro;
    for (int i = 1; i <= BADEND_COUNT; ++i) {
        if (!fo || !fo->getBadEnd(i)) continue;
        auto* button = dynamic_cast<pf::MovieClip*>(container->getChildByName("badendButton" + std::to_string(i)));
        if (!button) {
            pf::trace("StoryView: the layout has no badendButton" + std::to_string(i));
            continue;
        }
        listen(button, i, [this, i] { onBadendButton(i); });
        button->gotoAndStop(2);
        if (auto* icon = dynamic_cast<pf::DisplayObjectContainer*>(button->getChildByName("badIcon"))) {
            const std::string cls = "BadIcon" + std::to_string(i);
            if (s_.library && s_.library->has(cls)) {
                if (pf::DisplayObject* old = icon->getChildByName("image")) icon->removeChild(old);
                auto picture = s_.library->create(cls);
                picture->name = "image";
                // Index 1 sits above the icon's frame; an icon without one takes it on top.
                icon->addChildAt(picture, std::min(1, icon->numChildren()));
            } else {
                pf::trace("StoryView: the library has no " + cls);
            }
        }
        if (auto* t = dynamic_cast<pf::TextField*>(button->getChildByName("titleText"))) {
            const std::string title = pro ? game_over::title(*pro, dayOfEntry(i), badendOfEntry(i)) : std::string();
            t->setText(title);
        }
    }
}

void StoryView::setStartStoryButtons() {
    MyFileObjectManager* fo = s_.foManager;
    for (int d = 1; d <= Pro::MAX_DAY_COUNT; ++d) {
        pf::DisplayObject* b = container->getChildByName("startStory" + std::to_string(d));
        if (!b || !s_.myClickManager) continue;
        listen(b, d, [this, d] { onStartStory(d); });
        const bool reached = fo && fo->getStartingChapter(d) > 0;
        s_.myClickManager->setClickFlg(b, reached);
        s_.myClickManager->setDefaultMeido(b, reached ? 0 : -0.5);
        if (reached) b->visible = true;
    }
}

void StoryView::setScores() {
    MyFileObjectManager* fo = s_.foManager;
    for (int d = 1; d <= Pro::MAX_DAY_COUNT; ++d) {
        const std::string n = std::to_string(d);
        auto* succeed = dynamic_cast<pf::TextField*>(container->find("succeedValue" + n + ".valueText"));
        auto* giwaku = dynamic_cast<pf::TextField*>(container->find("giwakuValue" + n + ".valueText"));
        pf::DisplayObject* starMask = container->find("scoreValue" + n + ".starMask");
        std::optional<std::array<int, 2>> score;
        if (fo && fo->getClearChapter(d)) score = fo->getClearScore(d);
        int index = 0;
        if (score) {
            const int g = (*score)[0], s = (*score)[1];
            if (succeed) succeed->setText(std::to_string(s) + "%");
            if (giwaku) giwaku->setText(std::to_string(g) + "%");
            index = starIndex(Pro::getTotalScore(g, s));
        } else {
            if (succeed) succeed->setText("--%");
            if (giwaku) giwaku->setText("--%");
        }
        if (starMask) {
            starMask->x = maskPositions[static_cast<std::size_t>(index)];
            if (pf::DisplayObject* strip = container->find("scoreValue" + n + ".stars")) strip->mask = starMask->self();
        }
    }
}

void StoryView::setEndButtons() {
    MyFileObjectManager* fo = s_.foManager;
    pf::DisplayObject* trueDetail = container->getChildByName("trueDetail");
    if (trueDetail) {
        trueDetail->mouseEnabled = false;
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(trueDetail)) c->mouseChildren = false;
    }
    for (int k = 1; k <= 2; ++k) {
        auto* b = dynamic_cast<pf::MovieClip*>(container->getChildByName("endButton" + std::to_string(k)));
        if (!b) continue;
        if (fo && fo->getEnding(k)) {
            b->gotoAndStop(2);
            listen(b, k, [this, k] { onEndButton(k); });
        } else {
            b->gotoAndStop(1);
        }
    }
    if (trueDetail) trueDetail->alpha = (fo && fo->getEnding(1)) ? 1 : 0;
}

void StoryView::play_loop() {
    if (myScroll) myScroll->play_loop();
}

void StoryView::replay(const char* scene, bool interAD) {
    if (s_.sceneController) s_.sceneController->addScene(scene, interAD);
}

void StoryView::onOpButton() {
    if (moving()) return;
    replay(SceneNames::OPScene, true);
}

void StoryView::onStartStory(int day) {
    if (moving() || !s_.pro) return;
    s_.pro->albumPlayDay = day;
    s_.pro->isPlayingAlbum = true;
    replay(SceneNames::StartScene, true);
}

// Entry 8 sets `badendNo` 2 and `albumPlayDay` 3. The ending scene needs the status, the number
// and the day together, so all are written before the replay.
void StoryView::onBadendButton(int entry) {
    if (moving() || !s_.pro) return;
    s_.pro->isPlayingAlbum = true;
    s_.pro->badendNo = badendOfEntry(entry);
    s_.pro->endingStatus = EndingStatus::BADEND;
    s_.pro->albumPlayDay = dayOfEntry(entry);
    replay(SceneNames::ENDScene, false);
}

// The endings use days 6 and 7, past the playable days, and the same scenes that the title's
// continue button picks for those days: the start scene for 6, the true end scene for 7.
void StoryView::onEndButton(int kind) {
    if (moving() || !s_.pro) return;
    s_.pro->isPlayingAlbum = true;
    if (kind == 1) {
        s_.pro->endingStatus = EndingStatus::NORMALEND;
        s_.pro->albumPlayDay = 6;
        replay(SceneNames::StartScene, true);
    } else {
        s_.pro->endingStatus = EndingStatus::TRUEEND;
        s_.pro->albumPlayDay = 7;
        replay(SceneNames::TrueEndScene, true);
    }
}
