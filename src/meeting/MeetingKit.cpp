#include "meeting/MeetingKit.hpp"

#include "meeting/VSController.hpp"
#include "platform/display/movie_clip.hpp"
#include "scenario/CharacterController.hpp"
#include "scenario/TalkManager.hpp"
#include "system/AnimationController.hpp"

namespace {
pf::MovieClip* clipAt(pf::DisplayObjectContainer& scene, const char* path) {
    return dynamic_cast<pf::MovieClip*>(scene.find(path));
}
}  // namespace

MeetingKit::MeetingKit(pf::DisplayObjectContainer& scene, PopupView* popupView, const PickerServices& s)
    : pickers(s) {
    if (s.library && clipAt(scene, "charaAnime"))
        chara = std::make_unique<CharacterController>(clipAt(scene, "charaAnime"), &scene, *s.library);
    showItem = std::make_unique<ShowItemController>(clipAt(scene, "showItemAnime.showItemView"),
                                                    clipAt(scene, "showItemAnime"), pickers);
    VSController::Services vss{s.clickManager, s.soundMaster, s.library, s.foManager, s.pro, &scene};
    vs = std::make_unique<VSController>(
        scene.find("noTouchView"),
        std::vector<pf::MovieClip*>{nullptr, clipAt(scene, "vsStart1"), clipAt(scene, "vsStart2"), clipAt(scene, "vsStart3")},
        clipAt(scene, "vsStart4"), scene.find("biteButton"), clipAt(scene, "biteAnime"), popupView,
        clipAt(scene, "fastButton"), vss);
    ronpa = std::make_unique<AnimationController>(&scene, clipAt(scene, "ronpaAnime"));
}

MeetingKit::~MeetingKit() = default;

void MeetingKit::handTo(TalkManager& talk) const {
    talk.charaController = chara.get();
    talk.showItemController = showItem.get();
    talk.vsController = vs.get();
    talk.ronpaAnimeController = ronpa.get();
}
