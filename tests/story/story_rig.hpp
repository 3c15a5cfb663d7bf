#pragma once
// A story scene on the scene rig over fixture scripts (a file not given reads as "{}"), with
// the header's classes bound and a reader that taps the talk area as a player does.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "scenario/TalkManager.hpp"
#include "scenario/TextWrite.hpp"
#include "story/HeaderManager.hpp"
#include "support/scenes/scene_rig.hpp"

namespace story_test {

class Rig : public scene_test::Rig {
public:
    // files: script texts by name ("Day1.txt").
    explicit Rig(std::map<std::string, std::string> files, vt::HarnessOptions o = {})
        : scene_test::Rig(std::move(o), std::move(files), true) {
        HeaderManager::bindClasses(h.runtime().library());
    }

    pf::DisplayObjectContainer& layer() { return *host.layer; }

    // Changes to the scene and steps until its _start ran and the curtain opened.
    template <class T>
    T* open(const std::string& cls) {
        go(cls);
        return current<T>();
    }

    // Taps the talk area as a reader until `done` holds.
    bool read(TalkManager& talk, const std::function<bool()>& done, int taps = 40) {
        const std::string area = "talkAriaAnime.talkAria.talkAriaBackground";
        for (int i = 0; i < taps && !done(); ++i) {
            int settled = 0;
            bool tapped = false;
            for (int f = 0; f < 300 && !done(); ++f) {
                settled = (talk.isEnabled && talk.textWrite && !talk.textWrite->isStart() && hittable(area)) ? settled + 1 : 0;
                if (settled > TalkManager::TAP_DELAY_FRAMES) {
                    tap(area);
                    tapped = true;
                    break;
                }
                h.step();
            }
            if (!tapped) break;
        }
        return done();
    }
};

}  // namespace story_test
