#pragma once
// The record view, the notebook popup of the floor map, the room and the meeting: evidence
// pages of ten slots per day (and the true-route page), the members with their profiles, and
// the story album. New items carry a mark until looked at; versioned items show the version
// held. The meeting offers the evidence tab only.
//
// What is hard: which arrows a page shows (the page never leaves 1 to the last page, whatever
// day the view was opened on), page 6's day-7 items, and the page count growing only at the
// end of an opening once the true route has begun.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/geometry.hpp"
#include "scenario/RecordView.hpp"
#include "scenario/SceneServices.hpp"
#include "story/StoryView.hpp"

class PopupView;
class TextReplace;
namespace pf {
class DisplayObject;
class DisplayObjectContainer;
class MovieClip;
class TextField;
}  // namespace pf

namespace TabStatus {
inline constexpr const char* ITEM_TAB = "itemTab";
inline constexpr const char* MEMBER_TAB = "memberTab";
inline constexpr const char* MEMBER_DETAIL_TAB = "memberDetailTab";
inline constexpr const char* STORY_TAB = "storyTab";
}  // namespace TabStatus

class RecordViewController : public RecordView {
public:
    static constexpr int TAB_COUNT = 3;
    static constexpr int SLOT_COUNT = 10;
    static constexpr int TRUE_ROUTE_PAGE = 6;

    // viewMC is the record view (`recordView` inside the scene's `recordPop`).
    // What the record view uses of its scene's services.
    struct Services {
        const pf::Library* library = nullptr;
        MyFileObjectManager* foManager = nullptr;
        Pro* pro = nullptr;
        MyClickManager* myClickManager = nullptr;
        MyFileObject* so = nullptr;
        SoundMaster* soundMaster = nullptr;
        std::function<void(const std::string&, pf::BitmapDataPtr)> sendForImage;
        // The album tab's.
        StoryView::Services story;
        static Services from(const SceneServices& s) {
            return {s.library, s.foManager, s.pro, s.myClickManager, s.so, s.soundMaster,
                    s.adverts.sendForImage, StoryView::Services::from(s)};
        }
    };
    RecordViewController(pf::MovieClip* viewMC, PopupView* popup, Services services);
    RecordViewController(pf::MovieClip* viewMC, PopupView* popup, const SceneServices& services)
        : RecordViewController(viewMC, popup, Services::from(services)) {}
    ~RecordViewController() override;
    RecordViewController(const RecordViewController&) = delete;
    RecordViewController& operator=(const RecordViewController&) = delete;

    void play_loop() override;
    void setRecordItem(int dayCount);
    void setItemTexts(int dayCount, int itemNo);
    void setProfile(int charaNo);
    void setArrowVisible();
    void setOnlyItemTab();
    void finishShowAnimation();

    // What the scenes do to open it: push `recordPop`, the current day's page, and the
    // popup stack's finish callback; the meeting then keeps the evidence tab only.
    void open(bool onlyItemTab = false) override;

    // Taps.
    void onTabButton(int k);
    void onIconButton(int n);
    void onItemButton(int i);
    void onArrow(bool right);
    void onCloseButton();
    void onItemTweet();
    void onProfileTweet();

    PopupView* popupView = nullptr;
    pf::MovieClip* view = nullptr;
    std::unique_ptr<TextReplace> replaceSerifText;
    int itemPageNo = 1;
    int maxItemPageNo = 5;
    std::vector<pf::MovieClip*> tabViews;    // [none, evidence, members, album, profile]
    std::vector<pf::MovieClip*> tabButtons;  // [none, tab 1, 2, 3]
    std::string tabStatus = TabStatus::ITEM_TAB;
    StoryView* storyView = nullptr;

private:
    using Json = ScriptValue::Json;
    // The record an evidence slot shows: page 6 maps to day 7 with slot 2 at version 1.
    const Json* itemRecord(int page, int itemNo);
    int currentDayPage();
    void showPicture(pf::DisplayObjectContainer* holder, const std::string& cls, pf::Rect fit = {});
    pf::DisplayObject* part(const std::string& path);
    pf::TextField* text(const std::string& path);
    void listen(pf::DisplayObject* o, int key, void (RecordViewController::*fn)());
    void listenKeyed(pf::DisplayObject* o, int key, std::function<void()> fn);
    void click();

    Services s_;
    pf::MovieClip* closeButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
