#pragma once
// A short screen that only starts, runs its frames and is left: waiting, returning, suspend
// and resume leave it as it is.
#include "platform/display/movie_clip.hpp"
#include "system/IFScene.hpp"

class InterludeScene : public pf::MovieClip, public IFScene {};
