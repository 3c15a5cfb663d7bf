#include "scenario/SceneServices.hpp"

#include "system/SceneController.hpp"

TalkServices SceneServices::talk() const {
    TalkServices t;
    t.foManager = foManager;
    t.pro = pro;
    t.soundMaster = soundMaster;
    t.library = library;
    t.adManager = adManager;
    t.clickManager = myClickManager;
    t.sinsaCheck = adverts.sinsaCheck;
    t.sendForImage = adverts.sendForImage;
    t.manufacturer = manufacturer;
    if (SceneController* sc = sceneController) {
        t.toScene = [sc](const std::string& n) { sc->toScene(n); };
        t.toSceneWithoutInter = [sc](const std::string& n) { sc->toScene(n, false); };
        t.addSceneWithoutInter = [sc](const std::string& n) { sc->addScene(n, false); };
    }
    return t;
}
