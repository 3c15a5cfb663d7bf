#pragma once
// The give-up screen: the give-up music and a two-part animation with one line, then a retry
// button back to the floor map of the same day.
#include <memory>

#include "meeting/InterludeScene.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"

namespace pf {
class TextField;
}

class AnimationController;

class GameOverScene : public InterludeScene {
public:
    explicit GameOverScene(const SceneServices& services);
    ~GameOverScene() override;
    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;

private:
    void findParts();
    void finishFirstPart();
    void onRetry();
    SceneServices s_;
    // A part the layout lacks is a trace line and a hidden stand-in, never a silent null.
    SceneParts parts_{this, "GameOverScene"};
    // The layout's parts, found at the top of _start.
    pf::MovieClip* gameoverAnime_ = nullptr;
    pf::DisplayObject* adBack_ = nullptr;
    pf::DisplayObject* ad_ = nullptr;
    pf::TextField* charaTalkText_ = nullptr;
    pf::DisplayObject* retryButton_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<AnimationController> animeController_;
    bool ads_ = false;
};
