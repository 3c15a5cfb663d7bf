#pragma once
// The sound engine: effects and music by name, looping done here (restart from the start
// offset), music fades in 100 ms steps of playback, mute by playing on at volume 0, and
// suspend/resume at the position where a sound stopped.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/sound.hpp"
#include "platform/display/events.hpp"

namespace pf {
class Mixer;
class Sound;
class SoundChannel;
}  // namespace pf

class MySoundManager;

class MySound {
public:
    MySound(MySoundManager* owner, std::string soundClass, double startTime, int loops, double volume);
    ~MySound();
    MySound(const MySound&) = delete;
    MySound& operator=(const MySound&) = delete;

    MySoundManager* mySoundManager;
    std::string SoundClass;
    std::shared_ptr<pf::Sound> sound;
    std::shared_ptr<pf::SoundChannel> soundChannel;
    double defVol;
    int nowPos = 0;
    double startTime;
    int loops;
    int offFlg = 0;
    int playFlg = 0;
    int rePlayFlg = 0;
    int chudan_position = -1;
    int loop_cnt = 0;
    int chudanFlg = 0;
    int fadeFlg = 0;
    double fadeVol = 0;
    int fadeLen = 0;
    int fadeCnt = 0;
    std::vector<double> fadeArray;

    // Creates the sound data if missing; false (with a trace line) when the class is unknown.
    bool create();
    // From the start offset, or from chudan_position when rePlayFlg is 1.
    void play();
    void stop();
    void chudan();
    void rePlay();
    void fadeOut(int msec);
    void volOff();
    void volOn();
    // The fade step of one frame; true when the fade has taken its last step.
    bool tick();

private:
    void onComplete();
    void dropChannel();
};

class MySoundManager {
public:
    static constexpr double VOLME_0 = 0.0, VOLME_10 = 0.1, VOLME_20 = 0.2, VOLME_30 = 0.3, VOLME_40 = 0.4,
                            VOLME_50 = 0.5, VOLME_60 = 0.6, VOLME_70 = 0.7, VOLME_80 = 0.8, VOLME_90 = 0.9,
                            VOLME_100 = 1.0, VOLME_110 = 1.1, VOLME_120 = 1.2, VOLME_130 = 1.3, VOLME_140 = 1.4,
                            VOLME_150 = 1.5, VOLME_160 = 1.6, VOLME_170 = 1.7, VOLME_180 = 1.8, VOLME_190 = 1.9,
                            VOLME_200 = 2.0, VOLME_210 = 2.1, VOLME_220 = 2.2, VOLME_230 = 2.3, VOLME_240 = 2.4,
                            VOLME_250 = 2.5;

    // The engine ticks on the platform's frame event for its whole life, whatever the scene.
    explicit MySoundManager(pf::Mixer& mixer);
    // On the running platform's mixer.
    ~MySoundManager();
    MySoundManager(const MySoundManager&) = delete;
    MySoundManager& operator=(const MySoundManager&) = delete;

    void addSE(const std::string& name, const std::string& SoundClass, double startTime, int loops, double volume,
               bool sugu = false);
    void addBGM(const std::string& name, const std::string& SoundClass, double startTime, int loops, double volume,
                bool sugu = false);

    void playSE(const std::string& name);
    void stopSE(const std::string& name);
    void stopSEAll();
    void chudanSEAll();
    void rePlaySEAll();
    void volOffSE();
    void volOnSE();

    void playBGM(const std::string& name);
    void stopBGM();
    void stopFadeBGM(int msec);
    void chudanBGM();
    void rePlayBGM();
    void volOffBGM();
    void volOnBGM();

    // The per-frame tick: advances a running music fade.
    void onEnterFrame();

    std::string nowBGM;
    std::map<std::string, std::unique_ptr<MySound>> mySoundSEArr;
    std::map<std::string, std::unique_ptr<MySound>> mySoundBGMArr;

    pf::Mixer& mixer() { return mixer_; }

private:
    void add(std::map<std::string, std::unique_ptr<MySound>>& table, const std::string& name,
             const std::string& soundClass, double startTime, int loops, double volume, bool sugu);
    MySound* find(std::map<std::string, std::unique_ptr<MySound>>& table, const std::string& name, const char* op);

    pf::Mixer& mixer_;
    pf::EventDispatcher frame_;
};
