#pragma once
// The talk portraits: two slots, the current speaker in one and a newcomer sliding in on the
// other, with expression, mouth, dimming and fades.
#include <array>
#include <functional>
#include <memory>

namespace pf {
class DisplayObjectContainer;
class Library;
class MovieClip;
}  // namespace pf
class AnimationController;

class CharacterController {
public:
    // Result of changeCharaInfo.
    static constexpr int NO_SLIDE = 0;
    static constexpr int SLIDE_TO_RIGHT = 1;  // newcomer on `imageR`, clip plays "moveLeftChara"
    static constexpr int SLIDE_TO_LEFT = 2;   // newcomer on `image`, clip plays "moveRightChara"

    // The portraits "Chara1".. are made from the library at once.
    CharacterController(pf::MovieClip* charaMC, pf::DisplayObjectContainer* parentScene, const pf::Library& library);
    ~CharacterController();
    CharacterController(const CharacterController&) = delete;
    CharacterController& operator=(const CharacterController&) = delete;

    void play_loop();
    void startTalking(int charaNo);
    // Returns NO_SLIDE, SLIDE_TO_RIGHT or SLIDE_TO_LEFT.
    int changeCharaInfo(int charaNo, int imageNo, int mouseNo);
    void setSpeakerBlack();
    void startHiddenChara();
    void startRapidHiddenChara();
    void startShowHiddenChara(int charaNo);
    // Ends the portraits at once; returns isNextSettingRight.
    bool finishTalk();
    void showEffect(int effectNo);

    // One-shot: end of startHiddenChara / startShowHiddenChara; cleared before it runs.
    std::function<void()> finishAnimationFunc;

    pf::MovieClip* charaMC;
    bool isNextSettingRight = true;
    bool isStart = false;
    int lastCharacterNo = -1;

    // Portrait of a character 1 to 8 (null for any other number).
    pf::MovieClip* portrait(int charaNo) const;

private:
    // right: the slot `imageR`, else `image`.
    void putInto(bool right, int charaNo);
    pf::MovieClip* currentOf(bool right) const;
    void finishAnimation();

    pf::DisplayObjectContainer* parentScene_;
    std::unique_ptr<AnimationController> anime_;
    std::array<std::shared_ptr<pf::MovieClip>, 9> charas_{};  // index 1..8
    std::shared_ptr<pf::MovieClip> current_[2];                // image, imageR
};
