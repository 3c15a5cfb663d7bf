/*
 * Plays named effects and music through the mixer, one channel at a time for each MySound. The
 * manager looks a name up in its effect or music table and drives the entry; the entry opens a
 * channel in play, and onComplete either starts the next loop or ends the run. Only one piece of
 * music is current, and nowBGM holds its name or is empty. Each frame the manager ticks the music
 * entries, which lowers a fading volume and stops the piece when the fade is over.
 */
#include "system/SoundManager.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/trace.hpp"
#include "platform/sound/sound.hpp"

MySound::MySound(MySoundManager* owner, std::string soundClass, double startTime_, int loops_, double volume)
    : mySoundManager(owner), SoundClass(std::move(soundClass)), defVol(volume), startTime(startTime_), loops(loops_) {}

MySound::~MySound() { dropChannel(); }

// Loads the sound data once and keeps it. A load that throws is traced and reported as false, so
// play gives up quietly and the next call tries again.
bool MySound::create() {
    if (sound) return true;
    try {
        sound = mySoundManager->mixer().loadSound(SoundClass);
    } catch (const std::exception& e) {
        pf::trace(std::string("sound: cannot create ") + SoundClass + ": " + e.what());
        return false;
    }
    return true;
}

void MySound::dropChannel() {
    if (!soundChannel) return;
    // Listeners go first, so stopping or replacing a channel cannot be taken for a natural end and
    // counted as a loop.
    soundChannel->removeListenersOf(this);
    soundChannel->stop();
    soundChannel.reset();
}

void MySound::play() {
    const bool resuming = rePlayFlg == 1;
    // Used up at once: only this start resumes at chudan_position, and later loops begin at
    // startTime again.
    rePlayFlg = 0;
    if (!create()) return;
    dropChannel();
    double volume = 0;
    if (offFlg != 1) {
        if (!resuming) nowPos = 0;
        // A fade under way carries on at its current step when a loop restarts or a suspended
        // sound resumes, instead of jumping back to full volume.
        volume = fadeFlg == 1 ? fadeArray[static_cast<std::size_t>(fadeCnt)] : defVol;
    }
    soundChannel = mySoundManager->mixer().play(sound, resuming ? chudan_position : startTime, volume);
    soundChannel->addEventListener(pf::ev::SOUND_COMPLETE, pf::ListenerKey{this, "onComplete"},
                                   [this](pf::Event&) { onComplete(); });
    playFlg = 1;
}

void MySound::onComplete() {
    ++loop_cnt;
    // loops is the total number of plays: with 3, the first and second completions restart the
    // sound and the third ends it.
    if (loop_cnt >= loops) {
        dropChannel();
        playFlg = 0;
    } else {
        play();
    }
}

void MySound::stop() {
    playFlg = 0;
    chudanFlg = 0;
    loop_cnt = 0;
    fadeFlg = 0;
    // Must be read before the channel is dropped; rePlay needs it after chudan.
    if (soundChannel) chudan_position = static_cast<int>(soundChannel->position());
    dropChannel();
}

void MySound::chudan() {
    // stop clears fadeFlg, so it is kept aside and put back; the fade then continues after rePlay.
    const int fading = fadeFlg;
    stop();
    fadeFlg = fading;
    chudanFlg = 1;
}

void MySound::rePlay() {
    if (chudanFlg != 1) return;
    chudanFlg = 0;
    // The position is still -1 if no channel was ever stopped; the sound then begins at startTime.
    if (chudan_position >= 0) rePlayFlg = 1;
    loop_cnt = 0;
    play();
}

void MySound::fadeOut(int msec) {
    fadeFlg = 1;
    fadeCnt = 0;
    fadeVol = soundChannel ? soundChannel->volume() : 0;
    // A fade shorter than one step still takes one, instead of dividing by zero.
    fadeLen = std::max(1, msec / 100);
    // One volume for each step, both ends included. From volume 0.4 over 1000 ms, fadeLen is 10
    // and the 11 entries run 0.4, 0.36, 0.32 and so on down to 0; the max keeps rounding from
    // going below zero.
    fadeArray.assign(static_cast<std::size_t>(fadeLen) + 1, 0);
    for (int i = 0; i <= fadeLen; ++i)
        fadeArray[static_cast<std::size_t>(i)] = std::max(0.0, fadeVol - fadeVol / fadeLen * i);
}

void MySound::volOff() {
    offFlg = 1;
    if (soundChannel) soundChannel->setVolume(0);
}

void MySound::volOn() {
    offFlg = 0;
    if (soundChannel) soundChannel->setVolume(defVol);
}

bool MySound::tick() {
    if (playFlg != 1 || fadeFlg != 1 || !soundChannel) return false;
    // Fades follow the playback position, not the frame count. At 250 ms the slot is 3, and
    // further frames up to 300 ms give 3 again and change nothing.
    const int slot = static_cast<int>(std::ceil(soundChannel->position() / 100.0));
    if (slot == nowPos) return false;
    if (offFlg == 1) {
        if (soundChannel->volume() != 0) soundChannel->setVolume(0);
        return false;
    }
    nowPos = slot;
    ++fadeCnt;
    // With fadeLen 10, nine steps set entries 1 to 9 and the tenth returns true; the caller then
    // stops the sound.
    if (fadeCnt >= fadeLen) return true;
    soundChannel->setVolume(fadeArray[static_cast<std::size_t>(fadeCnt)]);
    return false;
}

MySoundManager::MySoundManager(pf::Mixer& mixer) : mixer_(mixer) {
    frame_.addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "onEnterFrame"},
                            [this](pf::Event&) { onEnterFrame(); });
}

MySoundManager::~MySoundManager() {
    mySoundSEArr.clear();
    mySoundBGMArr.clear();
}

void MySoundManager::add(std::map<std::string, std::unique_ptr<MySound>>& table, const std::string& name,
                         const std::string& soundClass, double startTime, int loops, double volume, bool sugu) {
    if (name.empty() || table.count(name)) return;
    // Written as a negated test so that NaN becomes 0 too, not just negative volumes.
    if (!(volume > 0)) volume = 0;
    volume = std::min(volume, VOLME_250);
    if (!std::isfinite(startTime) || startTime < 0) startTime = 0;
    auto entry = std::make_unique<MySound>(this, soundClass, startTime, std::max(loops, 1), volume);
    // Without sugu the data is loaded by the first play. A failed load here still leaves the entry
    // registered.
    if (sugu) entry->create();
    table.emplace(name, std::move(entry));
}

void MySoundManager::addSE(const std::string& name, const std::string& SoundClass, double startTime, int loops,
                           double volume, bool sugu) {
    add(mySoundSEArr, name, SoundClass, startTime, loops, volume, sugu);
}

void MySoundManager::addBGM(const std::string& name, const std::string& SoundClass, double startTime, int loops,
                            double volume, bool sugu) {
    add(mySoundBGMArr, name, SoundClass, startTime, loops, volume, sugu);
}

MySound* MySoundManager::find(std::map<std::string, std::unique_ptr<MySound>>& table, const std::string& name,
                              const char* op) {
    const auto it = table.find(name);
    if (it != table.end()) return it->second.get();
    // Script files pass names straight through; a typo there must not take the game down.
    pf::trace(std::string("sound: unknown sound \"") + name + "\" (" + op + ")");
    return nullptr;
}

void MySoundManager::playSE(const std::string& name) {
    MySound* e = find(mySoundSEArr, name, "playSE");
    if (!e) return;
    // A new start always sounds the full loop count, also after an earlier run ended.
    e->loop_cnt = 0;
    e->play();
}

void MySoundManager::stopSE(const std::string& name) {
    if (MySound* e = find(mySoundSEArr, name, "stopSE")) e->stop();
}

void MySoundManager::stopSEAll() {
    for (auto& [name, e] : mySoundSEArr) e->stop();
}

void MySoundManager::chudanSEAll() {
    // Only sounds that are playing get marked, which is why rePlaySEAll can call rePlay on the
    // whole table: it ignores the unmarked ones.
    for (auto& [name, e] : mySoundSEArr)
        if (e->playFlg == 1) e->chudan();
}

void MySoundManager::rePlaySEAll() {
    for (auto& [name, e] : mySoundSEArr) e->rePlay();
}

void MySoundManager::volOffSE() {
    for (auto& [name, e] : mySoundSEArr) e->volOff();
}

void MySoundManager::volOnSE() {
    for (auto& [name, e] : mySoundSEArr) e->volOn();
}

void MySoundManager::playBGM(const std::string& name) {
    // Asking for the current music again lets it run on without a restart.
    if (name == nowBGM) return;
    MySound* e = find(mySoundBGMArr, name, "playBGM");
    if (!e) return;
    // The lookup with at relies on nowBGM being set only after find succeeded. An unknown name has
    // already returned above, so the current music keeps playing.
    if (!nowBGM.empty()) mySoundBGMArr.at(nowBGM)->stop();
    nowBGM = name;
    e->loop_cnt = 0;
    e->play();
}

void MySoundManager::stopBGM() {
    if (nowBGM.empty()) return;
    mySoundBGMArr.at(nowBGM)->stop();
    nowBGM.clear();
}

void MySoundManager::stopFadeBGM(int msec) {
    if (nowBGM.empty()) return;
    MySound& e = *mySoundBGMArr.at(nowBGM);
    // Without a channel there is no position to time the fade by, so the music is stopped at once.
    if (!e.soundChannel) {
        stopBGM();
        return;
    }
    e.fadeOut(msec);
}

void MySoundManager::chudanBGM() {
    if (!nowBGM.empty()) mySoundBGMArr.at(nowBGM)->chudan();
}

void MySoundManager::rePlayBGM() {
    if (!nowBGM.empty()) mySoundBGMArr.at(nowBGM)->rePlay();
}

void MySoundManager::volOffBGM() {
    for (auto& [name, e] : mySoundBGMArr) e->volOff();
}

void MySoundManager::volOnBGM() {
    for (auto& [name, e] : mySoundBGMArr) e->volOn();
}

void MySoundManager::onEnterFrame() {
    for (auto& [name, e] : mySoundBGMArr) {
        if (!e->tick()) continue;
        // stopBGM also clears nowBGM; otherwise playBGM would take the faded-out piece as still
        // current and refuse to start it.
        if (name == nowBGM)
            stopBGM();
        else
            e->stop();
    }
}
