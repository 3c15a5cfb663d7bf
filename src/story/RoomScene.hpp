#pragma once
// The investigation screen of one room, and the game's main road: a tap on a hotspot or on
// the characters zooms the picture in and plays that spot's talk; at the talk's end the scene
// acts on the engine's result (item popup and save, story popup, emptied room, true-route
// item) and zooms out. Also the tutorial room of day 0 with its closing talk.
//
// The hard part is the state machine of zoom-in, talk, popup and zoom-out, with the touch
// blocker and the hidden hotspots; and that a talk's end may be reached by a step the scene
// makes itself (after the zoom-in, after an intercepted item), which is acted on too.
#include <memory>
#include <string>
#include <vector>

#include "platform/display/movie_clip.hpp"
#include "scenario/GetItemPopup.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/SceneKit.hpp"
#include "system/IFScene.hpp"

class AnimationController;
class BackgroundCharacterController;
class CharacterController;
class FadeController;
class HeaderManager;
class NextStoryViewController;
class PhoneController;
class PopupView;
class RecordViewController;
class SelectController;
class SettingController;
class SkipViewController;
class TalkManager;
namespace pf {
class TextField;
}

class RoomScene : public pf::MovieClip, public IFScene {
public:
    using Json = ScriptValue::Json;

    explicit RoomScene(const SceneServices& services);
    ~RoomScene() override;

    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;
    void _taiki() override;
    void _fukki() override;

    // A hotspot's tap.
    void onItem(int key);

    // The story text the story-advanced popup shows now.
    std::string storyText();

    int roomNo = 0;
    int dayCount = 0;
    const Json* roomTextObject = nullptr;
    int finishTutorial = 0;
    // The item list's hotspot table gave no frame for this room and story event.
    bool hotspotsUnread = false;
    int selectItemNo = 0;
    std::vector<std::string> gettingItemArray;
    bool isChara = false;
    std::vector<pf::DisplayObject*> noTouchMC;
    bool isAnimationTalkAria = false;
    bool autoTalk = false;

    // For tests and the test player.
    TalkManager* talkManager() const { return talk_.get(); }
    RecordViewController* record() const { return record_.get(); }
    SettingController* setting() const { return setting_.get(); }
    HeaderManager* header() const { return headerMC_; }
    pf::DisplayObjectContainer* roomPicture() const { return picture_.get(); }
    bool started() const { return started_; }

private:
    // Taps.
    void onTextAria();
    void onGoFloorButton();
    void onRecordButton();
    void onPhoneButton();
    void onChara();
    void onSkipButton();
    void onTweetButtonForItem();

    void startScaleUp();
    void startScaleDown();
    void startTalkAriaAnimation(const std::string& label);
    void finishBigBack();
    void finishSmallBack();
    // Items (get-item popup, item display, saving).
    void startShowItem(const std::string& className);
    void closeShowItem();
    void startShowGetItem(const std::string& itemString);
    void finishShowGetItem();
    void onCloseButtonForGetItem();
    void finishCloseGetItem();
    void finishFinalAnimation();
    void startShowPhone(int chatNo);
    void startClose2PhoneView();
    void finishClose2PhoneView();
    // The scene's action on a talk result, then the save flush.
    void finishTalk(int code);
    void saveGettingItem();
    void setGettingTrueItem();
    void setTitleText();
    void setPhoneStatus();
    void setItemInRoom();
    void setCharaInRoom();
    void setBackgroundImageInRoom();
    void reloadRoom();

    // The phases of _start, in order.
    void findParts();
    // The header, the records and the settings.
    void buildPopups();
    // Hidden until used, then moved for the display's height.
    void fitDisplay();
    // The room's entry in the day's script; true when the script has none.
    bool readRoomScript();
    void buildControllers();
    void handTalkPresenters();
    void buildPhone();
    // The room's picture, items and members, and the frame handler.
    void furnishRoom();
    void registerTaps();
    // The room's opening talk, music and footer advert; a room that cannot be played is left.
    void enter(bool entryMissing, bool layoutMissing);

    struct ItemRef {
        int n = 0;
        int v = 0;
        bool versioned = false;
        const Json* record = nullptr;
    };
    // An item string split at the separator, with its record; no record when it names none.
    ItemRef itemOf(const std::string& itemString) const;
    // A step made by the scene itself: its end (if it reached one) is acted on.
    void stepAndActOnEnd();
    const Json* entryList(const char* key) const;
    // The hotspots' layer of the room's picture (made for the room, not part of the layout).
    pf::MovieClip* itemLayer() const;
    void playSE(const char* name);
    void register_(pf::DisplayObject* o, std::function<void()> fn, bool darkens = true) {
        registerTap(s_.myClickManager, o, alive_, std::move(fn), darkens);
    }

    SceneServices s_;
    SceneParts parts_;
    bool started_ = false;
    bool removed_ = false;

    pf::MovieClip* backAnime_ = nullptr;
    pf::MovieClip* talkAriaAnime_ = nullptr;
    pf::MovieClip* titleAnime_ = nullptr;
    pf::TextField* titleText_ = nullptr;
    pf::DisplayObjectContainer* footer_ = nullptr;
    pf::MovieClip* showItemView_ = nullptr;
    pf::MovieClip* usingItemView_ = nullptr;
    pf::MovieClip* noTouchView_ = nullptr;
    pf::MovieClip* skipButton_ = nullptr;
    PopupView* popupView_ = nullptr;
    HeaderManager* headerMC_ = nullptr;
    GetItemPopup getItem_;
    pf::DisplayObjectContainer* showItemImage_ = nullptr;
    pf::DisplayObjectContainer* backImage_ = nullptr;
    pf::DisplayObject* goFloorButton_ = nullptr;
    pf::DisplayObjectContainer* phoneButton_ = nullptr;
    pf::DisplayObject* phoneNewMark_ = nullptr;  // optional
    pf::MovieClip* phoneIcon_ = nullptr;  // optional
    pf::DisplayObject* footerBack_ = nullptr;
    pf::DisplayObject* footerRecordButton_ = nullptr;
    pf::MovieClip* logAnime_ = nullptr;
    pf::MovieClip* recordView_ = nullptr;  // optional
    pf::MovieClip* settingViewAnime_ = nullptr;  // optional
    pf::TextField* bodyText_ = nullptr;
    pf::TextField* nameText_ = nullptr;
    pf::DisplayObject* tweetButton_ = nullptr;  // optional
    pf::MovieClip* fadeInOutPop_ = nullptr;
    pf::MovieClip* charaAnime_ = nullptr;
    pf::MovieClip* selectView_ = nullptr;
    pf::MovieClip* skipView_ = nullptr;
    pf::MovieClip* nextStoryAnime_ = nullptr;
    pf::MovieClip* emptyRoomAnime_ = nullptr;
    pf::MovieClip* phoneView_ = nullptr;  // optional

    std::shared_ptr<pf::DisplayObjectContainer> picture_;
    std::unique_ptr<TalkManager> talk_;
    std::unique_ptr<AnimationController> backController_;
    std::unique_ptr<AnimationController> skipButtonController_;
    std::unique_ptr<SelectController> selectController_;
    std::unique_ptr<CharacterController> charaController_;
    std::unique_ptr<FadeController> fadeController_;
    std::unique_ptr<SkipViewController> skipViewController_;
    std::unique_ptr<BackgroundCharacterController> backgroundCharacterController_;
    std::unique_ptr<NextStoryViewController> nextStoryView_;
    std::unique_ptr<NextStoryViewController> emptyRoomView_;
    std::unique_ptr<PhoneController> phone_;
    std::unique_ptr<RecordViewController> record_;
    std::unique_ptr<SettingController> setting_;
    std::unique_ptr<AnimationController> tempAnimation_;
    pf::MovieClip* phoneAnime_ = nullptr;  // optional
    bool getItemSinsa_ = false;
    std::uint64_t frameListener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
