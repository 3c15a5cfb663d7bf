#include "system/MainShori.hpp"

#include <cstdint>
#include <string>

#include "ads/AdManager.hpp"
#include "ads/MyDB.hpp"
#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"
#include "platform/display/stage.hpp"
#include "system/Main.hpp"
#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

std::unique_ptr<Nex8Tracking> MainShori::tracking;

namespace {
bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }
std::int64_t nowSec(Main* main) { return main->runtime()->clock().wallMs() / 1000; }
}  // namespace

void MainShori::_constract(Main* main) {
    pf::Runtime& rt = *main->runtime();
    main->fps_ = static_cast<int>(rt.stage().frameRate());
    // Quality, show-all scaling, keep-awake and single-touch input are how the platform
    // layer always runs; nothing to switch here.
    const pf::DeviceProfile& d = rt.device();
    // The runtime has already fitted the design box to the screen.
    main->displayWidth_ = static_cast<int>(rt.stage().displayWidth());
    main->displaynHeight_ = static_cast<int>(rt.stage().displayHeight());
    if (has(d.os, "Windows")) {
        main->displayWidth_ = Main::stageWidth;
        main->displaynHeight_ = Main::stageHeight;
    }
    // The ambient audio mode of iOS has no counterpart here.
    if (has(d.manufacturer, "iOS") && main->so() && readInt(main->so()->data, "install") == 0)
        tracking = std::make_unique<Nex8Tracking>(main->appID, main->domain);
}

void MainShori::_chudan(Main* main) {
    // Suspending again would store the stopped rate 0 and resume would "restore" it.
    if (main->chudanFlg_ == 1) {
        pf::trace("MainShori: deactivate while already suspended; nothing to do");
        return;
    }
    if (main->adManager()) main->adManager()->_adChudanAll();
    if (main->soundMaster()) {
        main->soundMaster()->chudanBGM();
        main->soundMaster()->chudanSEAll();
    }
    if (main->sceneController()) main->sceneController()->_chudan();
    if (main->so()) {
        main->so()->data["lastAppData"] = nowSec(main);
        // The frame loop stops next, and the OS may end a sleeping app: write it now.
        main->so()->flushNow();
    }
    main->chudanFlg_ = 1;
    pf::Stage& stage = main->runtime()->stage();
    main->fps_ = static_cast<int>(stage.frameRate());
    stage.setFrameRate(0);
}

void MainShori::_active(Main* main, int chudan_sec) {
    if (main->chudanFlg_ == 0) return;
    main->chudanFlg_ = 0;
    pf::trace("フレームレートを元に戻します" + std::to_string(main->fps_));
    main->runtime()->stage().setFrameRate(main->fps_);

    AdManager* ads = main->adManager();
    InterAdFacade* inter = ads ? ads->interAd() : nullptr;
    std::int64_t last = main->so() ? readInt64(main->so()->data, "lastAppData") : 0;
    if (last != 0 && nowSec(main) - last >= chudan_sec) {
        if (inter) inter->clear();
        if (main->soundMaster()) {
            main->soundMaster()->stopBGM();
            main->soundMaster()->stopSEAll();
        }
        if (ads) {
            ads->_adStopAll();
            ads->setZengamenCnt(0);
        }
        if (main->sceneController()) main->sceneController()->toScene(SceneNames::TitleScene);
        return;
    }
    if (main->soundMaster()) {
        main->soundMaster()->rePlayBGM();
        main->soundMaster()->rePlaySEAll();
    }
    if (main->sceneController()) {
        main->sceneController()->_active();
        if (main->sceneController()->pushCnt > 0) {
            main->sceneController()->pushCnt = 0;
            return;
        }
    }
    if (!ads) return;
    if (!ads->_is_disp_jishaZengamen() && !ads->_is_disp_jishaWall() && !ads->_is_disp_interAdMC())
        ads->_adActiveAll();
    if (!ads->_is_disp_jishaZengamen() && inter && inter->getChudanFukkiOn()) {
        if (tracking && tracking->startSafari)
            tracking->startSafari = false;
        else
            ads->_start_interAdMC();
    }
}

void MainShori::_exit(Main* main) {
    if (main->so()) {
        main->so()->data["lastAppData"] = nowSec(main);
        // Finish any write under way and write this moment's data before the process ends.
        main->so()->flushNow();
    }
    main->runtime()->exit(0);
}
