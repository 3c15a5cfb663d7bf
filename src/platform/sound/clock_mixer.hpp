#pragma once
// A mixer without a device: positions follow a clock. The headless back end uses it with the
// virtual clock, and the SDL mixer falls back to it (on the real clock) when no device opens.
#include <memory>

#include "platform/sound/sound.hpp"

namespace pf {

// Keeps `owned` (may be null) alive for as long as the mixer; `clock` must outlive it.
std::unique_ptr<Mixer> makeClockMixer(const Clock& clock, std::shared_ptr<const Clock> owned, SoundLibrary library,
                                      const char* name);

}  // namespace pf
