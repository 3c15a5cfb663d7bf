#pragma once
// A mixer whose device opens after the first frame: opening the audio device, and waiting for
// SDL_mixer to finish loading, would otherwise hold up the first picture of a window. Sounds
// asked for before then carry their library data; the first play opens the device at once.
#include <functional>
#include <memory>

#include "platform/sound/sound.hpp"

namespace pf {

// `open` makes the real mixer on the main thread: at the first play, or at the update after
// `quietUpdates` updates (one per tick), whichever comes first.
std::unique_ptr<Mixer> makeDeferredMixer(std::function<std::unique_ptr<Mixer>()> open, SoundLibrary library,
                                         int quietUpdates = 1);

}  // namespace pf
