#pragma once
// The settings popup as every scene with a header makes it: its services taken from the
// scene's, so each scene hands over the same sound table, save and advert check.
#include <memory>

#include "scenario/SceneServices.hpp"
#include "system/MyFileObject.hpp"
#include "system/SettingController.hpp"

inline std::unique_ptr<SettingController> makeSettingController(const SceneServices& s, PopupView* popup,
                                                                pf::MovieClip* settingViewAnime) {
    if (!popup || !settingViewAnime) return nullptr;
    SettingController::Services c;
    c.clickManager = s.myClickManager;
    c.soundMaster = s.soundMaster;
    c.sceneController = s.sceneController;
    if (MyFileObject* so = s.so) {
        c.saveData = &so->data;
        c.flush = [so] { so->flush(); };
    }
    c.sinsaCheck = s.adverts.sinsaCheck;
    c.review = s.review;
    return std::make_unique<SettingController>(popup, settingViewAnime, std::move(c));
}
