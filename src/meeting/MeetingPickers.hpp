#pragma once
// The meeting's three pickers: the opinion choice (agree / oppose / ignore), the evidence
// picker (the day's collected items) and the witness picker (a ring of six members). Each
// reports the player's pick through a one-shot callback and knows nothing of right answers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scenario/MeetingControllers.hpp"

class AnimationController;
class MyClickManager;
class MyFileObjectManager;
class Pro;
class SoundMaster;
namespace pf {
class DisplayObject;
class DisplayObjectContainer;
class Library;
class MovieClip;
}  // namespace pf

// What the pickers use of the app.
struct PickerServices {
    MyClickManager* clickManager = nullptr;
    SoundMaster* soundMaster = nullptr;
    const pf::Library* library = nullptr;
    MyFileObjectManager* foManager = nullptr;
    Pro* pro = nullptr;
    int marginY = 0;  // ceiling of half the extra display height
};

class IkenController : public TalkIken {
public:
    IkenController(pf::MovieClip* ikenAnime, PickerServices services);
    ~IkenController() override;
    void play_loop();
    void startShowIkenView() override;
    int selectNo = 1;
    int succeedNo = 1;

private:
    void onTap(int key);
    void setButtonsEnabled(bool on);
    pf::DisplayObject* button(int k) const;
    pf::MovieClip* view_;
    pf::MovieClip* cursor_;
    PickerServices s_;
    std::unique_ptr<AnimationController> viewWait_;
    std::unique_ptr<AnimationController> cursorWait_;
};

class ShowItemController : public TalkShowItem {
public:
    static constexpr int MaxDelayCount = 30;
    ShowItemController(pf::MovieClip* showItemView, pf::MovieClip* showItemAnime, PickerServices services);
    ~ShowItemController() override;
    void play_loop();
    void startShowItemView() override;
    void setTotalItem();

    std::function<void(const std::string&)> showDecideItemViewFunc;
    std::function<void()> closeDecideItemViewFunc;
    int dayCount = 0;
    int totalItem = 0;
    int selectItemno = 0;
    bool isDelay = false;
    int delayCount = 0;
    int succeedNo = 1;
    // By item number from 1: the offered record's picture class, name and text ("" when not held).
    struct Offer {
        std::string image, name, body;
    };
    std::vector<Offer> itemArray;

private:
    void buildOffer();
    void onIcon(int key);
    void onClose();
    void onDecide();
    void finish();
    pf::MovieClip* view_;
    pf::MovieClip* anime_;
    PickerServices s_;
    std::unique_ptr<AnimationController> wait_;
    std::weak_ptr<pf::DisplayObject> detailPicture_;
    std::vector<pf::DisplayObject*> registeredIcons_;
};

class CharaSelectController : public TalkCharaSelect {
public:
    CharaSelectController(pf::MovieClip* animeMC, pf::MovieClip* viewMC, PickerServices services);
    ~CharaSelectController() override;
    void play_loop();
    void startShowCharaSelect() override;
    // Parts hidden while the picker is open.
    std::vector<pf::DisplayObject*> visibleMC;
    std::vector<int> charaNameArray{1, 2, 3, 4, 5, 6};
    int succeedNo = 1;
    int centre() const { return charaNameArray[3]; }

private:
    void setCharaList();
    void onArrow(int key);
    void onSelect();
    void setControlsEnabled(bool on);
    pf::MovieClip* anime_;
    pf::MovieClip* view_;
    PickerServices s_;
    std::unique_ptr<AnimationController> animeWait_;
    std::unique_ptr<AnimationController> listWait_;
    // Shown state of each visibleMC part before opening, put back on closing.
    std::vector<bool> wasVisible_;
};
