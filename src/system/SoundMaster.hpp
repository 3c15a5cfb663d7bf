#pragma once
// The sound table: every sound of the game by its short name, registered in the one engine at
// start-up with the saved sound switch applied. Scenes and script commands play through it.
#include <functional>
#include <memory>
#include <string>

#include "system/SoundManager.hpp"

class MyFileObject;

namespace pf {
class Mixer;
}

class SoundMaster {
public:
    // soundNg gives the save key `soundNg` as an integer; it is read once, here.
    SoundMaster(pf::Mixer& mixer, const std::function<int()>& soundNg);
    // Reads `soundNg` of the save object's data; absent or ill-typed reads as 0 (sound on).
    static std::function<int()> soundNgOf(const MyFileObject& so);

    std::unique_ptr<MySoundManager> sm;

    void playSE(const std::string& name) { sm->playSE(name); }
    void stopSE(const std::string& name) { sm->stopSE(name); }
    void stopSEAll() { sm->stopSEAll(); }
    void chudanSEAll() { sm->chudanSEAll(); }
    void rePlaySEAll() { sm->rePlaySEAll(); }
    void volOffSE() { sm->volOffSE(); }
    void volOnSE() { sm->volOnSE(); }

    void playBGM(const std::string& name) { sm->playBGM(name); }
    void stopBGM() { sm->stopBGM(); }
    void stopFadeBGM(int msec = 1000) { sm->stopFadeBGM(msec); }
    void chudanBGM() { sm->chudanBGM(); }
    void rePlayBGM() { sm->rePlayBGM(); }
    void volOffBGM() { sm->volOffBGM(); }
    void volOnBGM() { sm->volOnBGM(); }

private:
    void build(const std::function<int()>& soundNg);
};
