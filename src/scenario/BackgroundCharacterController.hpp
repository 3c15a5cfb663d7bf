#pragma once
// The characters standing in a room picture: fills up to three slots from the bit set of
// characters present and fades them while a talk runs.
#include <memory>

namespace pf {
class Library;
class MovieClip;
}
class AnimationController;

class BackgroundCharacterController {
public:
    // charaAnimeMC: the room picture's child `charas`. The pictures "CharaDef1".. come from the
    // library given (the scene's); null: the running platform's, when they are placed.
    explicit BackgroundCharacterController(pf::MovieClip* charaAnimeMC, const pf::Library* library = nullptr);
    ~BackgroundCharacterController();
    BackgroundCharacterController(const BackgroundCharacterController&) = delete;
    BackgroundCharacterController& operator=(const BackgroundCharacterController&) = delete;

    // Bit n set: character n + 1 stands in the room. The lowest set bits take slots 1 to 3.
    void setBackgroundCharacter(int charaBitNo);
    void startFadeInAnimation();
    void startFadeOutAnimation();
    // Empties slots 1 and 2 at once; slot 3 keeps its picture.
    void instantHidden();
    void visibleCharacter(bool value);
    void play_loop();

    pf::MovieClip* charaAnime;  // the `charas` clip

private:
    std::unique_ptr<AnimationController> anime_;
    const pf::Library* library_;
};
