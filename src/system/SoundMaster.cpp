/*
 * Holds the tables of effects and music and registers them with the sound engine when a
 * SoundMaster is made. The constructor creates the engine on the given mixer, then build adds each
 * table row and applies the saved mute switch to the result. After that the class only passes
 * calls on to the engine, so a sound is added or tuned by editing a row here. The name in a row is
 * the key that playSE or playBGM is called with.
 */
#include "system/SoundMaster.hpp"

#include <iterator>

#include "system/MyFileObject.hpp"
#include "system/SaveValue.hpp"

namespace {

using M = MySoundManager;

// One effect row. There is no start offset because build passes 0 for effects; loops counts plays
// in total, so 1 sounds once.
struct Effect {
    const char* name;
    const char* soundClass;
    double volume;
    int loops;
};

// One music row. startTime is where playback begins, on the first play and on each loop after it:
// op1 starts at 20 every time round. The loop count is shared, see kMusicLoops.
struct Track {
    const char* name;
    const char* soundClass;
    double startTime;
    double volume;
};

// Names must be unique within this table, since the engine ignores a second entry of the same
// name. Most effects play once; timer (300) and shower (3000) repeat until stopSE or until their
// count runs out. Volumes above VOLME_100 amplify, and the engine caps them at VOLME_250.
constexpr Effect kEffects[] = {
    {"click", "ClickSound", M::VOLME_100, 1},
    {"fall", "FallSound", M::VOLME_100, 1},
    {"chapon", "ChaponSound", M::VOLME_70, 1},
    {"kapon", "KaponSound", M::VOLME_70, 1},
    {"important", "ImportantSound", M::VOLME_30, 1},
    {"shock", "ShockSound", M::VOLME_30, 1},
    {"pi", "PiSound", M::VOLME_50, 1},
    {"calling", "CallingSound", M::VOLME_50, 1},
    {"damage", "DamageSound", M::VOLME_30, 1},
    {"decision", "DecisionSound", M::VOLME_50, 1},
    {"getItem", "GetItemSound", M::VOLME_60, 1},
    {"bathFoot", "BathFootSound", M::VOLME_90, 1},
    {"snow", "SnowSound", M::VOLME_90, 1},
    {"limit", "LimitSound", M::VOLME_60, 1},
    {"run", "RunSound", M::VOLME_60, 1},
    {"closeDoor", "CloseDoorSound", M::VOLME_100, 1},
    {"bon", "BonSound", M::VOLME_60, 1},
    {"giwakuDown", "GiwakuDownSound", M::VOLME_150, 1},
    {"giwakuUp", "GiwakuUpSound", M::VOLME_60, 1},
    {"alert", "AlertSound", M::VOLME_60, 1},
    {"walk", "WalkSound", M::VOLME_150, 1},
    {"vib", "VibSound", M::VOLME_150, 1},
    {"bafu", "BafuSound", M::VOLME_150, 1},
    {"page", "PageSound", M::VOLME_150, 1},
    {"bookTouch", "BookTouchSound", M::VOLME_150, 1},
    {"timer", "TimerSound", M::VOLME_100, 300},
    {"chun", "ChunSound", M::VOLME_100, 1},
    {"vsStart", "VSStartSound", M::VOLME_100, 1},
    {"numberRoll", "NumberRollSound", M::VOLME_60, 1},
    {"complete", "CompleteSound", M::VOLME_100, 1},
    {"useItem", "UseItemSound", M::VOLME_100, 1},
    {"save", "SaveSound", M::VOLME_100, 1},
    {"don", "DonSound", M::VOLME_100, 1},
    {"ho", "HoSound", M::VOLME_100, 1},
    {"star", "StarSound", M::VOLME_100, 1},
    {"oi", "OiSound", M::VOLME_100, 1},
    {"keyboard", "KeyboardSound", M::VOLME_100, 1},
    {"shower", "ShowerSound", M::VOLME_60, 3000},
    {"kyu", "KyuSound", M::VOLME_40, 1},
    {"sara", "SaraSound", M::VOLME_70, 1},
    {"cloth", "ClothSound", M::VOLME_150, 1},
    {"hungry", "HungrySound", M::VOLME_100, 1},
    {"quake", "QuakeSound", M::VOLME_150, 1},
    {"knock2", "Knock2Sound", M::VOLME_100, 1},
    {"knocks", "KnocksSound", M::VOLME_60, 1},
    {"piriri", "PiririSound", M::VOLME_80, 1},
    {"bun", "BunSound", M::VOLME_80, 1},
    {"openKey", "OpenKeySound", M::VOLME_100, 1},
    {"zabun", "ZabunSound", M::VOLME_40, 1},
    {"openCloth", "OpenClothSound", M::VOLME_100, 1},
    {"picha", "PichaSound", M::VOLME_40, 1},
    {"pii", "PiiSound", M::VOLME_40, 1},
    {"mister", "MisterSound", M::VOLME_100, 1},
    {"micNoise", "MicNoiseSound", M::VOLME_40, 1},
    {"buchi", "BuchiSound", M::VOLME_100, 1},
    {"snap", "SnapSound", M::VOLME_100, 1},
    {"gameclear", "GameclearSound", M::VOLME_30, 1},
    {"openDoor", "OpenDoorSound", M::VOLME_200, 1},
    {"doorKnob", "DoorKnobSound", M::VOLME_100, 1},
    {"gata", "GataSound", M::VOLME_100, 1},
    {"find", "FindSound", M::VOLME_50, 1},
    {"hotWater", "HotWaterSound", M::VOLME_100, 1},
    {"grip", "GripSound", M::VOLME_100, 1},
    {"wallDon", "WallDonSound", M::VOLME_100, 1},
    {"hit", "HitSound", M::VOLME_100, 1},
    {"cutin", "CutInSound", M::VOLME_100, 1},
    {"throw", "ThrowSound", M::VOLME_100, 1},
    {"siren", "SirenSound", M::VOLME_10, 1},
    {"kusha", "KushaSound", M::VOLME_150, 1},
    {"noise", "NoiseSound", M::VOLME_100, 1},
    {"walkOnSnow", "WalkOnSnowSound", M::VOLME_100, 1},
    {"fallKnife", "FallKnifeSouind", M::VOLME_50, 1},
};

// The engine has no endless setting, so music gets a count large enough to go on until something
// stops it. It is an ordinary total: the 30000th completion would end the piece.
constexpr int kMusicLoops = 30000;

// Music names live in a table of their own, apart from the effects, so playSE does not find them
// and playBGM does not find effects.
constexpr Track kMusic[] = {
    {"title", "TitleBGM", 0, M::VOLME_40},
    {"op1", "OP1BGM", 20, M::VOLME_40},
    {"op2", "OP2BGM", 50, M::VOLME_50},
    {"op3", "OP3BGM", 30, M::VOLME_50},
    {"room", "RoomSound", 60, M::VOLME_30},
    {"floor", "FloorBGM", 40, M::VOLME_30},
    {"kaigiAyashi", "KaigiAyashiBGM", 35, M::VOLME_30},
    {"kaigi1", "Kaigi1BGM", 40, M::VOLME_30},
    {"kaigi2", "Kaigi2BGM", 45, M::VOLME_40},
    {"kaigi3", "Kaigi3BGM", 30, M::VOLME_30},
    {"kaigi4", "Kaigi4BGM", 55, M::VOLME_30},
    {"kaigi5", "Kaigi5BGM", 40, M::VOLME_40},
    {"kaigi7", "Kaigi7BGM", 75, M::VOLME_30},
    {"kaigi8", "Kaigi8BGM", 20, M::VOLME_30},
    {"kaigi9", "Kaigi9BGM", 35, M::VOLME_30},
    {"kaigi10", "Kaigi10BGM", 50, M::VOLME_30},
    {"iken", "KaigiIkenBGM", 25, M::VOLME_40},
    {"vs1", "KaigiVSBGM", 25, M::VOLME_40},
    {"gameover", "GameoverBGM", 0, M::VOLME_30},
    {"badend1", "Badend1BGM", 25, M::VOLME_30},
    {"mikkai", "MikkaiBGM", 30, M::VOLME_50},
    {"kakuzail", "KakuzailBGM", 40, M::VOLME_30},
    {"akb", "AKBBGM", 40, M::VOLME_20},
    {"normalEnd", "NormalEndBGM", 0, M::VOLME_30},
    {"normalEnd2", "NormalEnd2BGM", 20, M::VOLME_30},
};

// Adding or removing a row stops the build until the matching count here is changed as well, so a
// row cannot be lost unnoticed.
static_assert(std::size(kEffects) == 72 && std::size(kMusic) == 25);

}  // namespace

// The mixer is kept by reference inside the engine, so it has to outlive this object. soundNg is
// only used during construction.
SoundMaster::SoundMaster(pf::Mixer& mixer, const std::function<int()>& soundNg)
    : sm(std::make_unique<MySoundManager>(mixer)) {
    build(soundNg);
}

// The returned function refers to the save object without copying it, so the object must still
// exist whenever the function is called. Each call reads the current value.
std::function<int()> SoundMaster::soundNgOf(const MyFileObject& so) {
    return [&so] { return readInt(so.data, "soundNg"); };
}

void SoundMaster::build(const std::function<int()>& soundNg) {
    // Effects are loaded right away, so the first play does not wait for its data; music is loaded
    // when it is first played.
    for (const Effect& e : kEffects) sm->addSE(e.name, e.soundClass, 0, e.loops, e.volume, true);
    for (const Track& t : kMusic) sm->addBGM(t.name, t.soundClass, t.startTime, kMusicLoops, t.volume, false);
    // Has to come after the registration, because the volume calls walk the tables and would miss
    // entries added later. No channel is open yet, so this only sets the flag that play looks at.
    // A missing function or a value other than 1 leaves the sound on.
    if (soundNg && soundNg() == 1) {
        sm->volOffBGM();
        sm->volOffSE();
    } else {
        sm->volOnBGM();
        sm->volOnSE();
    }
}
