#pragma once
// The meeting's suspicion meter: keeps the value 0 to 100, shows it as a banded bar and a
// coloured percentage, plays the rise or fall effect and counts the rises (the success rate
// is made from that count).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scenario/MeetingControllers.hpp"

class AnimationController;
class MyFileObjectManager;
class SoundMaster;
namespace pf {
class Library;
class MovieClip;
}  // namespace pf

class GiwakuController : public TalkGiwaku {
public:
    GiwakuController(pf::MovieClip* giwakuMC, pf::MovieClip* giwakuUpAnime, pf::MovieClip* giwakuDownAnime,
                     int dayCount, const pf::Library* library, SoundMaster* soundMaster);
    ~GiwakuController() override;

    void play_loop();
    void setGiwakuDistance(int value) override;
    void startChangeGiwakuAnime() override;
    int getMissCount() const { return missCount; }
    // While a popup lies over the meeting the effect holds still.
    void setPaused(bool paused);

    // The bar picture's band, colour frame and text colour for a value.
    static int bandOf(int value);
    static int colorFrameOf(int value);
    static std::uint32_t textColorOf(int value);

    int giwakuDistance = 0;
    int missCount = 0;

private:
    void finishChangeGiwakuAnime();
    void showValue();

    pf::MovieClip* upAnime_;
    pf::MovieClip* downAnime_;
    const pf::Library* library_;
    SoundMaster* soundMaster_;
    std::unique_ptr<AnimationController> meterWait_;
    std::unique_ptr<AnimationController> upWait_;
    std::unique_ptr<AnimationController> downWait_;
    std::unique_ptr<AnimationController> blueLightWait_;
    bool paused_ = false;
    std::vector<pf::MovieClip*> heldClips_;
};
