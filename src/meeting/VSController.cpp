#include "meeting/VSController.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/TextIDs.hpp"
#include "scenario/TextWrite.hpp"
#include "system/AnimationController.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SoundMaster.hpp"

namespace {
// Looks up a child by path and type. The result is null when the root is null or no container,
// when the path leads nowhere, or when the child has another type, so callers need one check.
template <class T = pf::MovieClip>
T* at(pf::DisplayObject* root, const std::string& path) {
    auto* c = dynamic_cast<pf::DisplayObjectContainer*>(root);
    return c ? dynamic_cast<T*>(c->find(path)) : nullptr;
}
void show(pf::DisplayObject* o, bool v) {
    if (o) o->visible = v;
}
}  // namespace

// --- roll ---------------------------------------------------------------------------------

VSTextRollController::VSTextRollController(pf::MovieClip* vsMC, const Json* object, pf::DisplayObject* biteButton,
                                           pf::MovieClip* fastButton)
    : clip_(vsMC), biteButton_(biteButton), fastButton_(fastButton) {
    // Element 0 of a debate is its roll list; the outcome talks follow it. When it is missing,
    // list_ points to the shared empty list, so it is never null and checkList refuses the roll.
    const Json* roll = object && object->is_array() && !object->empty() ? &(*object)[0] : nullptr;
    list_ = roll && roll->is_array() ? roll : &ScriptValue::emptyList();
    // A clip without this text field leaves the writer null. play_loop then counts that speaker's
    // line as finished, so the roll moves on without it.
    if (auto* t = field(1)) writer1_ = std::make_unique<TextWrite>(*t);
    if (auto* t = field(2)) writer2_ = std::make_unique<TextWrite>(*t);
    if (writer1_) writer1_->clearText();
    if (writer2_) writer2_->clearText();
    wait_ = std::make_unique<AnimationController>(nullptr, clip_);
}

VSTextRollController::~VSTextRollController() = default;

pf::TextField* VSTextRollController::field(int speaker) const {
    return at<pf::TextField>(clip_, speaker == 1 ? "bodyText1" : "bodyText2");
}

bool VSTextRollController::checkList() const {
    // Exchanges are two lines each; more than three, or records after the last line, would
    // run past the three marks.
    int lines = 0, lastLine = -1;
    // Counts the spoken lines and notes where the last one stands; command records are not
    // counted. Four lines make two exchanges and pass, while three are refused as odd and eight as
    // too many.
    for (std::size_t i = 0; i < list_->size(); ++i) {
        TalkRecord rec((*list_)[i]);
        if (rec.isKind(TextIDs::VS_TEXT)) {
            ++lines;
            lastLine = static_cast<int>(i);
        }
    }
    if (lines == 0 || lines > 2 * MAX_EXCHANGES || lines % 2 != 0) {
        pf::trace("debate: the roll list has " + std::to_string(lines) + " lines, not 1 to 3 exchanges of two; refused");
        return false;
    }
    // afterClose knows the end by position_ + 1 reaching the size of the list. A record after the
    // last line would make it open one more exchange with nothing to say.
    if (lastLine + 1 < static_cast<int>(list_->size())) {
        pf::trace("debate: the roll list has records after its last line; refused");
        return false;
    }
    return clip_ != nullptr;
}

bool VSTextRollController::startVSAnime() { return start(false); }
bool VSTextRollController::retryVSAnime() { return start(true); }

// Puts the roll back to its first exchange and starts the lead-in animation; the two public starts
// differ only in where that animation begins. Clearing isDecide lets play_loop run again after a
// bite. Returns false, with nothing changed, when the list or the clip is unusable.
bool VSTextRollController::start(bool retry) {
    if (!checkList()) return false;
    isDecide = false;
    paused_ = false;
    clip_->visible = true;
    show(field(1), false);
    show(field(2), false);
    speaker_ = 0;
    talkNo_ = 1;
    // nextText steps forward before it reads, so -1 makes record 0 the first one read.
    position_ = -1;
    delayCount_ = 0;
    setMarks();
    wait_->finishFunc = [this] { firstTalk(); };
    if (retry) wait_->startAnimation("loopStart");
    else wait_->startAnimationWithNumber(2);
    return true;
}

void VSTextRollController::setMarks() {
    // Marks up to the current exchange are lit: in exchange 2, marks 1 and 2 stand on frame 2 and
    // mark 3 on frame 1.
    for (int m = 1; m <= MAX_EXCHANGES; ++m)
        if (auto* mark = at(clip_, "mark" + std::to_string(m))) mark->gotoAndStop(m <= talkNo_ ? 2 : 1);
}

// Opens an exchange with the first speaker's line. speaker_ must be set before nextText, which
// picks the writer by it, and the old colours must be cleared before it too, because nextText may
// set new ones for the coming line.
void VSTextRollController::firstTalk() {
    show(biteButton_, true);
    show(fastButton_, true);
    clip_->gotoAndPlay("firstTalk");
    show(field(1), true);
    speaker_ = 1;
    if (writer1_) writer1_->clearColor();
    if (writer2_) writer2_->clearColor();
    nextText();
}

void VSTextRollController::secondTalk() {
    clip_->gotoAndPlay("secondTalk");
    show(field(2), true);
    if (writer1_) writer1_->clearColor();
    if (writer2_) writer2_->clearColor();
    speaker_ = 2;
    nextText();
}

// Moves on to the next spoken line and starts writing it, carrying out the commands on the way. A
// command whose next() is false stops the search, as does a record of any other kind. For a list
// of command, line, line, where the command has next() set, the first call ends on record 1 and
// the second on record 2, the last.
void VSTextRollController::nextText() {
    for (;;) {
        ++position_;
        if (position_ < 0 || static_cast<std::size_t>(position_) >= list_->size()) return;
        TalkRecord rec((*list_)[static_cast<std::size_t>(position_)]);
        if (rec.isKind(TextIDs::VS_TEXT)) {
            TextWrite* w = speaker_ == 1 ? writer1_.get() : writer2_.get();
            if (!w) return;
            w->clearText();
            w->addText(rec.body().value_or(""));
            // Given again for each line, so a speed chosen with the fast button carries over to
            // the lines that follow.
            w->setWriteSpeed(speed_);
            w->writeStart();
            return;
        }
        if (rec.isKind(TextIDs::RUN_FUNCTION)) {
            if (rec.name() == "getTextWriteInfo") getTextWriteInfo(rec.body().value_or(""));
            else pf::trace("debate: unknown roll command \"" + rec.name() + "\"; passed over");
            if (rec.next()) continue;
        }
        return;
    }
}

// Colours a word in the current speaker's line. The word and the colour are required, and a
// missing third argument gives size 0. As the command stands before its line, the colour is set
// before that line is added.
void VSTextRollController::getTextWriteInfo(const std::string& arg) {
    const auto a = ScriptValue::splitArgs(arg);
    TextWrite* w = speaker_ == 2 ? writer2_.get() : writer1_.get();
    if (!w || a.size() < 2) return pf::trace("debate: getTextWriteInfo needs word and colour: " + arg);
    const int size = a.size() > 2 ? ScriptValue::toInt(ScriptValue::leadingInt(a[2])) : 0;
    w->setColor(std::string(a[0]), std::string(a[1]), size);
}

// Both writers get the speed at once, so the line being written changes too; speed_ keeps it for
// later lines.
void VSTextRollController::setTextSpeed(int speed) {
    speed_ = speed;
    if (writer1_) writer1_->setWriteSpeed(speed);
    if (writer2_) writer2_->setWriteSpeed(speed);
}

// One frame of the roll. While isDecide or paused_ is set nothing moves, neither the clip's
// animation, the writing nor the pauses, so the exchange number stays where it was.
void VSTextRollController::play_loop() {
    if (isDecide || paused_) return;
    wait_->play_loop();
    if (writer1_) writer1_->writeLoop();
    if (writer2_) writer2_->writeLoop();
    // The pause is counted in frames after the line is fully written. The counter climbs from 0 to
    // FIRST_PAUSE + 1 and the change comes on the frame after that. During the lead-in and closing
    // animations speaker_ is 0, so neither branch counts.
    if (speaker_ == 1 && !(writer1_ && writer1_->isStart())) {
        if (delayCount_ > FIRST_PAUSE) {
            delayCount_ = 0;
            secondTalk();
        } else {
            ++delayCount_;
        }
    } else if (speaker_ == 2 && !(writer2_ && writer2_->isStart())) {
        if (delayCount_ > SECOND_PAUSE) {
            delayCount_ = 0;
            closeTalk();
        } else {
            ++delayCount_;
        }
    }
}

void VSTextRollController::closeTalk() {
    wait_->finishFunc = [this] { afterClose(); };
    wait_->startAnimation("closeCharacter");
    show(field(1), false);
    show(field(2), false);
    // With no speaker, play_loop counts no pauses until firstTalk. talkNo_ is left alone, so a
    // bite during the closing animation still belongs to this exchange.
    speaker_ = 0;
}

// Decides after an exchange whether another follows. If the last record has been read, the
// counters, the speed and the fast button go back to their starting state and finishFunc runs
// once; otherwise the next exchange is announced by its mark and opened by firstTalk.
void VSTextRollController::afterClose() {
    if (static_cast<int>(list_->size()) <= position_ + 1) {
        auto f = std::move(finishFunc);
        finishFunc = nullptr;
        talkNo_ = 1;
        position_ = -1;
        speed_ = 3;
        if (fastButton_) fastButton_->gotoAndStop(1);
        isFast = false;
        if (f) f();
        return;
    }
    ++talkNo_;
    setMarks();
    wait_->finishFunc = [this] { firstTalk(); };
    wait_->startAnimation("loopStart");
}

// --- mini-game ------------------------------------------------------------------------------

VSController::VSController(pf::DisplayObject* noTouch, std::vector<pf::MovieClip*> MCs, pf::MovieClip* vsAnime,
                           pf::DisplayObject* button, pf::MovieClip* biteAnime, PopupView* popupView,
                           pf::MovieClip* fastButton, Services services)
    : noTouch_(noTouch), animeMCs_(std::move(MCs)), vsAnime_(vsAnime), button_(button), biteAnime_(biteAnime),
      popupView_(popupView), fastButton_(fastButton), s_(services) {
    // In an album replay the debate comes from the day being replayed, not from the day of the
    // player's own progress. Without a file manager the day is 1.
    dayCount = s_.foManager ? s_.foManager->getDayCount() : 1;
    if (s_.pro && s_.pro->isPlayingAlbum) dayCount = s_.pro->albumPlayDay;
    // Day 1 gets one extra card. It is added behind the others, so it is shown last; if the
    // library cannot make it, the cards go on without it.
    if (dayCount == 1 && s_.library && s_.scene) {
        try {
            detailView_ = s_.library->createAs<pf::MovieClip>("VSDetailView");
        } catch (const std::exception& e) {
            pf::trace(std::string("debate: ") + e.what());
        }
        if (detailView_) {
            s_.scene->addChild(detailView_);
            detailView_->visible = false;
            animeMCs_.push_back(detailView_.get());
        }
    }
    // An empty slot 0 keeps the controllers on the same indexes as the clips, which are counted
    // from 1. Loops over animeCons_ must therefore start at 1.
    animeCons_.emplace_back(nullptr);
    for (std::size_t i = 1; i < animeMCs_.size(); ++i)
        animeCons_.push_back(std::make_unique<AnimationController>(nullptr, animeMCs_[i]));
    biteWait_ = std::make_unique<AnimationController>(nullptr, biteAnime_);
    if (s_.clickManager) {
        if (button_)
            s_.clickManager->addEventListener(button_, ClickHandler(pf::ListenerKey{this, "bite"}, [this](pf::Event&) { onBiteButton(); }));
        if (fastButton_)
            s_.clickManager->addEventListener(fastButton_, ClickHandler(pf::ListenerKey{this, "fast"}, [this](pf::Event&) { downFastButton(); }));
    }
}

VSController::~VSController() {
    *alive_ = false;
    // The handlers capture this, and the buttons are not owned here, so the listeners must go with
    // the controller. The detail card's close button is included, in case the card is still open.
    if (!s_.clickManager) return;
    if (button_) s_.clickManager->removeEventListener(button_);
    if (fastButton_) s_.clickManager->removeEventListener(fastButton_);
    if (auto* c = detailView_ ? at<pf::DisplayObject>(detailView_.get(), "vsDetailView.closeButton") : nullptr)
        s_.clickManager->removeEventListener(c);
}

// Finds the current debate in the day's script, under Kaigi, VS and arrayNo. Each level is checked
// before it is indexed, and a gap at any level gives null. The result points into the script data.
const VSController::Json* VSController::debate() const {
    if (!s_.pro) return nullptr;
    const Json& day = s_.pro->dayScript(dayCount);
    if (!day.is_object() || !day.contains("Kaigi")) return nullptr;
    const Json& k = day["Kaigi"];
    if (!k.is_object() || !k.contains("VS") || !k["VS"].is_array()) return nullptr;
    const Json& vs = k["VS"];
    if (arrayNo < 0 || static_cast<std::size_t>(arrayNo) >= vs.size() || !vs[static_cast<std::size_t>(arrayNo)].is_array())
        return nullptr;
    return &vs[static_cast<std::size_t>(arrayNo)];
}

// Picks the talk that follows the debate: 1 when the roll ran out, 2 for a bite in the right
// exchange, 3 for a bite in a wrong one, 4 after the opening cards. Index 0 is the roll list and
// not an outcome. Null when the debate is too short.
const VSController::Json* VSController::outcome(int i) const {
    const Json* d = debate();
    return d && static_cast<std::size_t>(i) < d->size() ? &(*d)[static_cast<std::size_t>(i)] : nullptr;
}

void VSController::setPaused(bool paused) { paused_ = paused; }

void VSController::play_loop() {
    for (std::size_t i = 1; i < animeCons_.size(); ++i) animeCons_[i]->play_loop();
    // The pause holds the roll alone; the cards and the bite animation keep running.
    if (roll_ && !paused_) roll_->play_loop();
    biteWait_->play_loop();
}

void VSController::startShowVSAnime(int a, int c, int s) {
    show(noTouch_, true);
    arrayNo = a;
    succeedNo = s;
    animeIndex = 1;
    if (!debate()) pf::trace("debate: day " + std::to_string(dayCount) + " has no debate " + std::to_string(a));
    if (popupView_ && animeMCs_.size() > 1 && animeMCs_[1]) {
        popupView_->finishAnimationFunction = guarded(alive_, [this] { startNextShowVSAnime(); });
        popupView_->pushNewView(animeMCs_[1]);
    }
    std::shared_ptr<pf::MovieClip> opponent;
    try {
        if (s_.library) opponent = s_.library->createAs<pf::MovieClip>("VS" + std::to_string(c));
    } catch (const std::exception& e) {
        pf::trace(std::string("debate: ") + e.what());
    }
    if (vsAnime_) {
        vsAnime_->removeChildren();
        try {
            if (s_.library) {
                auto dim = s_.library->create("BlackBackground");
                // Its centre on the design area's centre, whatever the picture's origin.
                const pf::Rect b = dim->getBounds(dim.get());
                dim->x = 320 - (b.x + b.width / 2);
                dim->y = 480 - (b.y + b.height / 2);
                dim->alpha = 0.3;
                vsAnime_->addChild(dim);
            }
        } catch (const std::exception& e) {
            pf::trace(std::string("debate: ") + e.what());
        }
        if (opponent) vsAnime_->addChild(opponent);
    }
    if (s_.soundMaster) s_.soundMaster->playSE("alert");
    roll_ = std::make_unique<VSTextRollController>(opponent.get(), debate(), button_, fastButton_);
    if (!popupView_ || animeMCs_.size() <= 1) startNextShowVSAnime();
}

void VSController::startNextShowVSAnime() {
    ++animeIndex;
    if (animeIndex < static_cast<int>(animeMCs_.size())) {
        pf::MovieClip* card = animeMCs_[static_cast<std::size_t>(animeIndex)];
        if (animeIndex == detailNo) {
            popupView_->finishAnimationFunction = guarded(alive_, [this] { finishDetailView(); });
        } else {
            popupView_->finishAnimationFunction = guarded(alive_, [this] { startNextShowVSAnime(); });
            if (animeIndex == 2 && s_.soundMaster) s_.soundMaster->playSE("vsStart");
        }
        popupView_->pushNewView(card);
        return;
    }
    if (animeIndex == detailNo + 1 && detailView_) {
        if (auto* p = detailView_->parent()) p->removeChild(detailView_.get());
        animeMCs_.pop_back();
        animeCons_.pop_back();
        detailView_.reset();
    }
    if (popupView_) popupView_->removeAllView();
    if (finishFunc) {
        show(vsAnime_, false);
        show(noTouch_, false);
        report(outcome(4), false);
    }
}

// Keeps the detail card open until its close button is tapped, then plays the closing animation
// and goes on. With no button or no click manager a tap could never come, so it goes on at once.
void VSController::finishDetailView() {
    auto* close = detailView_ ? at<pf::DisplayObject>(detailView_.get(), "vsDetailView.closeButton") : nullptr;
    if (!close || !s_.clickManager) return startNextShowVSAnime();
    s_.clickManager->addEventListener(close, ClickHandler(pf::ListenerKey{this, "detailClose"}, [this, close](pf::Event&) {
        s_.clickManager->removeEventListener(close);
        animeCons_[detailNo]->finishFunc = [this] { startNextShowVSAnime(); };
        animeCons_[detailNo]->startAnimation("closeVSDetailView");
    }));
}

void VSController::runRoll(bool retry) {
    show(vsAnime_, true);
    const bool started = roll_ && (retry ? roll_->retryVSAnime() : roll_->startVSAnime());
    show(noTouch_, false);
    // A roll that cannot play counts as run out, so the talk goes on.
    if (!started) return report(outcome(1), true);
    roll_->finishFunc = [this] { finishTalk(); };
    if (s_.soundMaster) s_.soundMaster->playBGM("vs1");
}

void VSController::startVS() { runRoll(false); }

// Runs the roll of the debate prepared last from the top. The first two arguments are not used;
// only the winning exchange can change between tries.
void VSController::retryVSAnime(int, int, int s) {
    succeedNo = s;
    runRoll(true);
}

void VSController::hideVSView() {
    show(vsAnime_, false);
    show(button_, false);
    show(fastButton_, false);
    // Freezes the hidden roll so that it does not write on or run out unseen; the next start
    // clears the flag.
    if (roll_) roll_->isDecide = true;
}

void VSController::onBiteButton() {
    // isDecide also guards against a second tap: once a bite is made, further ones are ignored
    // until the roll is started again.
    if (!roll_ || roll_->isDecide) return;
    if (s_.soundMaster) s_.soundMaster->playSE("oi");
    show(noTouch_, true);
    roll_->isDecide = true;
    biteWait_->finishFunc = [this] { finishBiteAnime(); };
    biteWait_->startAnimationWithNumber(2);
    if (auto* oi = at(biteAnime_, "oi")) oi->gotoAndPlay(2);
    // Fast mode ends with the bite, so that another try begins at the normal speed with the button
    // on its first frame.
    roll_->isFast = false;
    roll_->setTextSpeed(3);
    if (fastButton_) fastButton_->gotoAndStop(1);
}

// Switches between the normal speed of 3 and the fast speed of 1. isFast, the speed and the
// button's frame must change together, as they do in the places that reset them.
void VSController::downFastButton() {
    if (!roll_) return;
    if (roll_->isFast) {
        roll_->isFast = false;
        roll_->setTextSpeed(3);
        if (fastButton_) fastButton_->gotoAndStop(1);
    } else {
        roll_->isFast = true;
        if (fastButton_) fastButton_->gotoAndStop(2);
        roll_->setTextSpeed(1);
    }
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

void VSController::finishBiteAnime() {
    for (auto* o : {static_cast<pf::DisplayObject*>(biteAnime_), static_cast<pf::DisplayObject*>(vsAnime_), noTouch_,
                    button_, static_cast<pf::DisplayObject*>(fastButton_)})
        show(o, false);
    // The roll was frozen at the tap, so its exchange number is still the one the player chose.
    // With succeedNo 2, a bite in exchange 2 gives outcome 2 and one in exchange 1 or 3 gives
    // outcome 3.
    report(outcome(succeedNo == roll_->getTalkNo() ? 2 : 3), false);
}

void VSController::finishTalk() {
    for (auto* o : {static_cast<pf::DisplayObject*>(biteAnime_), noTouch_, button_,
                    static_cast<pf::DisplayObject*>(fastButton_)})
        show(o, false);
    // The flag is true when nobody bit, here and for a roll that could not start; the opening
    // cards and the bites report false.
    report(outcome(1), true);
}

// Hands an outcome to the owner. finishFunc is moved out first, so the owner can set the one for
// the next stage from inside the call. A null list is traced and still passed on, so the receiver
// has to accept null.
void VSController::report(const Json* list, bool flag) {
    auto f = std::move(finishFunc);
    finishFunc = nullptr;
    if (!list) pf::trace("debate: no outcome talk in debate " + std::to_string(arrayNo));
    if (f) f(list, flag);
}
