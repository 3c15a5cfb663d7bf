#pragma once
// The short screen between the floor map and a meeting: a save meter plays, one line of the
// day is shown, and the start button leads into the meeting. It writes nothing itself.
#include <memory>

#include "meeting/InterludeScene.hpp"
#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"

namespace pf {
class TextField;
}

class AnimationController;

class SaveScene : public InterludeScene {
public:
    explicit SaveScene(const SceneServices& services);
    ~SaveScene() override;
    void _start() override;
    void play_loop(pf::Event& e) override;
    void _remove() override;

private:
    void findParts();
    void finishMeter();
    void onStart();
    SceneServices s_;
    // A part the layout lacks is a trace line and a hidden stand-in, never a silent null.
    SceneParts parts_{this, "SaveScene"};
    // The layout's parts, found at the top of _start.
    pf::DisplayObject* startButton_ = nullptr;
    pf::MovieClip* meter_ = nullptr;
    pf::MovieClip* saveMC_ = nullptr;
    pf::MovieClip* titleMC_ = nullptr;
    pf::DisplayObject* adBack_ = nullptr;
    pf::DisplayObject* ad_ = nullptr;
    pf::TextField* interText_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<AnimationController> meterController_;
};
