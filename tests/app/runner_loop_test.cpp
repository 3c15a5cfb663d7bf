// The desktop runner's own frame loop, headless, as `velmora --headless --frames N --png`
// runs it: the same frames give the same picture on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/runner.hpp"
#include "platform/backend/runtime.hpp"
#include "system/Main.hpp"
#include "system/SceneController.hpp"
#include "system/Loading.hpp"

namespace {

namespace fs = std::filesystem;

fs::path freshFolder() {
    std::string tmpl = (fs::temp_directory_path() / "velmora-runner-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
    return tmpl;
}

// One launch of the game on a fresh storage folder, built as the runner builds it.
class Launch {
public:
    Launch() : folder_(freshFolder()) {
        pf::RuntimeOptions ro;
        ro.device = pf::DeviceProfile::make("desktop");
        ro.storageFolder = folder_ / "storage";
        ro.packageFolder = VELMORA_PACKAGE_DIR;
        ro.headless = true;
        ro.firstFrameBeforeNetwork = true;  // as the program runs
        ro.backend = pf::windowForDevice(ro.device);
        rt_ = std::make_unique<pf::Runtime>(std::move(ro));
        main_ = std::make_shared<Main>(*rt_);
        rt_->stage().addChild(main_);
    }
    ~Launch() {
        rt_->stage().removeChild(main_.get());
        main_.reset();
        rt_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    pf::Runtime& runtime() { return *rt_; }
    Main& main() { return *main_; }

    // The bytes of the picture of the last of `frames` more frames.
    std::string picture(long frames) {
        fs::path png = folder_ / "frame.png";
        if (!app::runFrames(*rt_, frames, png)) return "not written";
        std::ifstream in(png, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // True once the title scene has been revealed and the curtain has gone.
    bool titleShown() {
        SceneController& sc = *main_->sceneController();
        return sc.currentClass() == "TitleScene" && sc.currentScene() && sc.started() &&
               sc.curtain().parent() == nullptr;
    }

private:
    fs::path folder_;
    std::unique_ptr<pf::Runtime> rt_;
    std::shared_ptr<Main> main_;
};

TEST(RunnerLoop, SameFramesGiveTheSamePictureOnEveryRun) {
    for (long frames : {1L, 30L, 240L, 600L}) {
        std::string first, second;
        {
            Launch a;
            first = a.picture(frames);
        }
        {
            Launch b;
            second = b.picture(frames);
        }
        ASSERT_GT(first.size(), 100u) << frames;
        EXPECT_TRUE(first == second) << "frame " << frames << " differs between two runs";
    }
}

TEST(RunnerLoop, TitleShowsAtTheFrameTheCurtainAndTheGateGive) {
    // The launch change: the curtain closes on frames 2 to 10 (the scripts queued at start-up
    // have loaded by then: each load completes in the tick after it was asked for), builds the
    // title at 10, holds at 11 until the launch gate has counted floor(24 x 0.2) x 0.6 = 2.4,
    // so 3, frames within 0.2 s, then opens on 12 to 18 and leaves the display at 18.
    constexpr long kCloseTicks = Loading::FRAME_SWAP - Loading::FRAME_SHOW + 1;  // frames 2..10
    constexpr long kGateTicks = 3;
    constexpr long kOpenTicks = Loading::FRAME_LAST - Loading::FRAME_HOLD;  // 12..18
    constexpr long kShownAt = kCloseTicks + kGateTicks + kOpenTicks;
    Launch a;
    long shownAt = 0;
    for (long f = 1; f <= 200 && !shownAt; ++f) {
        app::runFrames(a.runtime(), 1, {});
        if (a.titleShown()) shownAt = f;
    }
    EXPECT_EQ(shownAt, kShownAt);
}

}  // namespace
