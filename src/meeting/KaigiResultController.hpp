#pragma once
// The result popup of a cleared meeting: success rate and final suspicion rolled up from 0,
// then zero to five stars in half steps, a share button and the next button that leaves for
// the next day's opening (or the final meeting).
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "scenario/Pro.hpp"

class AdUnitFacade;
class AnimationController;
class MyClickManager;
class MyFileObjectManager;
class SoundMaster;
namespace pf {
class MovieClip;
class TextField;
}  // namespace pf

class TextNumberRollManager {
public:
    TextNumberRollManager(pf::TextField* textField, SoundMaster* soundMaster);
    void startNumberRoll(int totalFrame, int goalNumber, int startNumber = 0);
    void play_loop();
    void finishRoll();

    pf::TextField* numberTextField;
    int goalNumber = 0, startNumber = 0, totalFrame = 0, frameCount = 0;
    double numberPerFrame = 0;
    bool isRolling = false;
    std::function<void()> finishFunc;

private:
    SoundMaster* sound_;
};

class KaigiResultController {
public:
    static constexpr int starCountMax = 12;
    static constexpr std::array<double, 11> maskPositions = {206.2, 223.85, 242.2, 275.9,  294.15, 328.95,
                                                             346.25, 378.5, 397.2, 430.9, 449.2};
    struct Services {
        MyClickManager* clickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        MyFileObjectManager* foManager = nullptr;
        std::function<bool()> sinsaCheck;
        std::function<void(const std::string&)> toScene;  // with the interstitial check
        std::function<void(const std::string&)> share;    // message; the picture is SNSImage0
        // The message's labels: the story's (Pro::tweetResultTexts()).
        std::array<std::string, 3> shareWords{std::string(Pro::tweetResult), std::string(Pro::tweetResult1),
                                              std::string(Pro::tweetResult2)};
        int marginY = 0;
        // The rectangle shown in the popup's `ad` place while adverts are allowed.
        AdUnitFacade* rectangle = nullptr;
    };

    KaigiResultController(pf::MovieClip* resultAnime, Services services);
    ~KaigiResultController();
    void play_loop();
    void startShowResultView(int number1, int number2);
    void startShowNumber1();
    void startStart();
    // Half stars for a total of 0 to 200.
    static int starsFor(int total);

    int number1Value = 0, number2Value = 0, starPositionNo = 0, starCount = 0;
    bool isStartStar = false;
    bool sinsaCheck = false;

private:
    void onNext();
    void onTweet();
    pf::MovieClip* pop_;
    Services s_;
    std::unique_ptr<AnimationController> wait_;
    std::unique_ptr<TextNumberRollManager> roll1_, roll2_;
};
