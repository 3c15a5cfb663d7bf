#pragma once
// A scene that hosts the record view as the floor map and the room do: the popup stack and
// the library's `recordPop` side by side, the controller built at _start and ticked with the
// popup stack every frame.
#include <memory>

#include "platform/display/library.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/SceneServices.hpp"
#include "story/RecordViewController.hpp"
#include "story/StoryView.hpp"
#include "system/IFScene.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"

class RecordHostScene : public pf::MovieClip, public IFScene {
public:
    explicit RecordHostScene(const SceneServices& s) : s_(s) { name = "host"; }
    void _start() override {
        // It stands in for a real scene class whose library layout has a record view of its
        // own; only this one may be on screen.
        removeChildren();
        recordPop = s_.library->createAs<pf::MovieClip>("RecordPop");
        recordPop->name = "recordPop";
        addChild(recordPop);
        popup = s_.library->createAs<PopupView>("PopupView");
        popup->name = "popupView";
        addChild(popup);
        popup->_init(this);
        record = std::make_unique<RecordViewController>(
            dynamic_cast<pf::MovieClip*>(recordPop->getChildByName("recordView")), popup.get(), s_);
        frame_ = addEventListener(pf::ev::ENTER_FRAME, [this](pf::Event&) {
            popup->play_loop();
            record->play_loop();
        });
    }
    void play_loop(pf::Event&) override {}
    void _remove() override {
        removeEventListener(frame_);
        s_.myClickManager->removeEventListenerAll(this);
    }
    void _delete() override {}
    void _taiki() override { ++taikiCount; }
    void _fukki() override { ++fukkiCount; }
    void _chudan() override {}
    void _active() override {}

    std::shared_ptr<pf::MovieClip> recordPop;
    std::shared_ptr<PopupView> popup;
    std::unique_ptr<RecordViewController> record;
    int taikiCount = 0, fukkiCount = 0;

private:
    SceneServices s_;
    std::uint64_t frame_ = 0;
};
