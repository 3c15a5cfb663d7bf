// One display frame (playheads, frame event, frame actions) over a tree of 2,000 objects
// with 200 playing clips and 20 text fields, one of them typed into every frame the way
// the typewriter does. Goal: well under 1 ms (about 2 % of a 24 fps frame).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/movie_clip.hpp"
#include "platform/display/stage.hpp"
#include "platform/text/text_field.hpp"

namespace {

std::shared_ptr<pf::MovieClip> makeClip(int i) {
    auto clip = std::make_shared<pf::MovieClip>();
    clip->setTotalFrames(40);
    clip->addLabel("open", 2);
    pf::FrameAction play;
    play.kind = pf::FrameAction::Kind::Play;
    clip->addFrameAction(40, play);
    pf::Keyframe a, b;
    a.frame = 1;
    a.alpha = 0;
    a.x = 0;
    a.tween = true;
    b.frame = 40;
    b.alpha = 1;
    b.x = 100;
    clip->addTimelineChild({"fade", 1, 0, [] {
                                auto s = std::make_shared<pf::Shape>();
                                s->fillRect({0, 0, 20, 20}, 0x336699);
                                return s;
                            },
                            {a, b}});
    clip->addTimelineChild({"blink", 10 + i % 10, 30, [] {
                                auto s = std::make_shared<pf::Shape>();
                                s->fillRect({0, 0, 4, 4}, 0xFF0000);
                                return s;
                            },
                            {}});
    auto counter = std::make_shared<int>(0);
    clip->addFrameScript(20, [counter] { ++*counter; });
    return clip;
}

void BM_DisplayFrame(benchmark::State& state) {
    pf::Stage stage;
    int objects = 0;
    std::vector<std::shared_ptr<pf::TextField>> fields;
    // 20 panels, each with 10 clips (about 3 objects each) and 90 plain shapes.
    for (int p = 0; p < 20; ++p) {
        auto panel = std::make_shared<pf::Sprite>();
        stage.addChild(panel);
        ++objects;
        for (int c = 0; c < 10; ++c) {
            auto clip = makeClip(p * 10 + c);
            panel->addChild(clip);
            objects += 3;
        }
        auto field = std::make_shared<pf::TextField>();
        field->setWordWrap(true);
        field->setMultiline(true);
        field->setWidth(400);
        field->setHeight(120);
        field->setText("Sora: the pages were wet when I found them.");
        panel->addChild(field);
        fields.push_back(field);
        ++objects;
        for (int s = 0; s < 68; ++s) {
            auto shape = std::make_shared<pf::Shape>();
            shape->fillRect({0, 0, 10, 10}, 0xFFFFFF);
            panel->addChild(shape);
            ++objects;
        }
    }
    int frames = 0;
    for (int i = 0; i < 20; ++i)
        stage.children()[i]->addEventListener(pf::ev::ENTER_FRAME, [&frames](pf::Event&) { ++frames; });
    stage.runFrameActions();
    const std::string line = "Akane: nobody leaves the inn until the manuscript is back.";
    std::size_t typed = 0;
    for (auto _ : state) {
        stage.tickFrame();
        // One more character into the first field, restarting at the end of the line.
        typed = typed % line.size() + 1;
        fields[0]->setText(line.substr(0, typed));
    }
    state.counters["objects"] = objects;
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(BM_DisplayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
