#pragma once
// The controllers both meetings (the daily one and the final one) build the same way from
// their layouts and hand to their talk engine: the portraits, the evidence picker, the debate
// and the wait on the debate's closing card. Parts are found below the scene by the instance
// names both layouts use; a part a layout lacks leaves its controller unset or inert.
#include <memory>

#include "meeting/MeetingPickers.hpp"
#include "scenario/SceneServices.hpp"

class AnimationController;
class CharacterController;
class PopupView;
class TalkManager;
class VSController;
namespace pf {
class DisplayObjectContainer;
}

class MeetingKit {
public:
    // What the kit uses of its scene's services is what its pickers use.
    MeetingKit(pf::DisplayObjectContainer& scene, PopupView* popupView, const PickerServices& services);
    MeetingKit(pf::DisplayObjectContainer& scene, PopupView* popupView, const SceneServices& s)
        : MeetingKit(scene, popupView,
                     PickerServices{s.myClickManager, s.soundMaster, s.library, s.foManager, s.pro, s.marginY()}) {}
    ~MeetingKit();
    MeetingKit(const MeetingKit&) = delete;
    MeetingKit& operator=(const MeetingKit&) = delete;

    void handTo(TalkManager& talk) const;

    PickerServices pickers;
    std::unique_ptr<CharacterController> chara;
    std::unique_ptr<ShowItemController> showItem;
    std::unique_ptr<VSController> vs;
    std::unique_ptr<AnimationController> ronpa;
};
