#pragma once
// The story album, the record view's third tab: a drag-scrolled list of the opening, the five
// day starts with their best scores and stars, the fifteen bad endings and the two endings.
// A tap on an entry the player has reached replays it as a scene added over the current one.
//
// What is hard: the album's running number of a bad ending against the day and number within
// the day, the star index of a total, and that a drag which ends on a button starts nothing.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "scenario/SceneServices.hpp"
#include "system/Base_pop.hpp"

class MyScroll;
namespace pf {
class Library;
}

class StoryView : public Base_pop {
public:
    static constexpr int BADEND_COUNT = 15;
    // x of a day's star mask for 0 to 10 half stars.
    static constexpr std::array<double, 11> maskPositions = {-212.85, -194.6, -176.85, -142.1, -124.55, -90.55,
                                                             -72.8,   -39.15, -21.85,  12.85,  30.15};

    StoryView();
    ~StoryView() override;
    // Makes the library build "StoryView" as this class.
    static void bindClass(pf::Library& library);

    // Album entry i (1 to 15) is bad ending b of day d.
    static int dayOfEntry(int i) { return (i - 1) / 3 + 1; }
    static int badendOfEntry(int i) { return (i - 1) % 3 + 1; }
    // Half stars for a total of 0 to 200.
    static int starIndex(int total);

    // What the album uses of its scene's services.
    struct Services {
        const pf::Library* library = nullptr;
        MyFileObjectManager* foManager = nullptr;
        Pro* pro = nullptr;
        SceneController* sceneController = nullptr;
        MyClickManager* myClickManager = nullptr;
        int stageHeight = 960;
        int displaynHeight = 960;
        static Services from(const SceneServices& s) {
            return {s.library, s.foManager, s.pro, s.sceneController, s.myClickManager, s.stageHeight, s.displaynHeight};
        }
    };

    // Builds the album from the progress once; the record view calls it when it is built.
    void _ini(const Services& services);
    void _ini(const SceneServices& services) { _ini(Services::from(services)); }
    void play_loop() override;
    void initScroll();

    // Taps (what each replay starts).
    void onOpButton();
    void onStartStory(int day);
    void onBadendButton(int entry);
    void onEndButton(int kind);

    pf::DisplayObject* scrollMask = nullptr;
    pf::DisplayObjectContainer* container = nullptr;
    double container_def_Y = 0;
    std::unique_ptr<MyScroll> myScroll;

private:
    void build();
    template <class T = pf::MovieClip>
    T* part(const std::string& path) const;
    void listen(pf::DisplayObject* o, int key, std::function<void()> fn);
    // The phases of _ini, in order: the mask fitted to the display and the scroll started,
    // then each group of buttons set from the progress.
    void fitDisplay();
    void setBadendButtons();
    void setStartStoryButtons();
    void setScores();
    void setEndButtons();
    bool moving() const;
    void replay(const char* scene, bool interAD);

    Services s_;
    bool built_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
