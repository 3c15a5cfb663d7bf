#pragma once
// The scene's black fade overlay: plays one fade segment in front of everything, hides the
// overlay when the segment has stopped and reports through the matching one-shot slot.
#include <functional>
#include <string>

namespace pf {
class DisplayObjectContainer;
class MovieClip;
}  // namespace pf

class FadeController {
public:
    using FinishFunc = std::function<void(const std::string&)>;

    static constexpr const char* NO_ANIME = "noAnime";
    static constexpr const char* FADE_IN = "fadeIn";
    static constexpr const char* FADE_OUT = "fadeOut";

    FadeController(pf::MovieClip* fadeInOutPop, pf::DisplayObjectContainer* parentScene);

    // Each stores finishFunc in its slot (an empty function reports nothing) and plays a segment.
    void startFadeInAnime(FinishFunc finishFunc);
    void startLongFadeInAnime(FinishFunc finishFunc);
    void startFinalFadeInAnime(FinishFunc finishFunc);
    void startFadeOutAnime(FinishFunc finishFunc);

    // Once per frame; a second call in the same frame finds nothing to do.
    void play_loop();

    // "noAnime", "fadeIn" or "fadeOut".
    const std::string& state() const { return state_; }

    pf::MovieClip* fadeInOutPop;
    pf::DisplayObjectContainer* parentScene;
    FinishFunc finishFadeInAnimeFunc;
    FinishFunc finishFadeOutAnimeFunc;
    // Passed to either callback; stays set after use ("" until a caller sets it).
    std::string finishArg;

private:
    void start(const std::string& label, const char* state);
    std::string state_ = NO_ANIME;
};
