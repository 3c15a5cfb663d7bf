#pragma once
// The chat message list: a masked, drag-scrolled column of message cells (a member's icon,
// name and bubble; the player's own bubble with a read mark; a picture). Each new cell is
// placed 30 px under the last one, and the list then scrolls so the newest one shows.
#include <functional>
#include <memory>
#include <string>

#include "platform/display/geometry.hpp"
#include "scenario/SceneServices.hpp"
#include "system/Base_pop.hpp"

class BitmapDataMaster;
class MyClickManager;
class MyFileObjectManager;
class MyScroll;
class Pro;
class SoundMaster;
namespace pf {
class Library;
}

class TalkScroll : public Base_pop {
public:
    static constexpr double CELL_GAP = 30;
    static constexpr double BUBBLE_TOP = 43;
    static constexpr double OWN_CELL_CENTRE_X = 200;
    static constexpr double NEWEST_MARGIN = 20;

    TalkScroll();
    ~TalkScroll() override;

    static void bindClass(pf::Library& library);

    // Construction once the layout's children are in: mask height, container position, the
    // back button and the reply bar, and the container emptied. Called once by the owner;
    // the list reaches the library, taps, sound, icons, the progress store and Pro (any may
    // be null).
    struct Services {
        const pf::Library* library = nullptr;
        MyClickManager* myClickManager = nullptr;
        SoundMaster* soundMaster = nullptr;
        BitmapDataMaster* bitmapDataMaster = nullptr;
        MyFileObjectManager* foManager = nullptr;
        Pro* pro = nullptr;
        int maskHeightChange = 0;
        static Services from(const SceneServices& s) {
            return {s.library, s.myClickManager, s.soundMaster, s.bitmapDataMaster, s.foManager, s.pro,
                    s.maskHeightChange()};
        }
    };
    void setup(const Services& services);
    void setup(const SceneServices& services) { setup(Services::from(services)); }

    void _ini(bool isStart = false);
    void play_loop() override;
    void initScroll();
    void setCell(const std::string& nameString, const std::string& bodyString);
    void setImageCell(int imageNo);
    void removeAllCell();

    pf::MovieClip* container = nullptr;
    pf::MovieClip* replyButton = nullptr;
    pf::DisplayObject* leftButton = nullptr;
    pf::DisplayObject* scrollMask = nullptr;
    std::unique_ptr<MyScroll> myScroll;
    pf::DisplayObject* lastCell = nullptr;
    double container_def_Y = 0;
    std::function<void()> setCellInfoFunc;

    int cellCount() const;
    // A drag of the list in progress or coasting.
    bool isMove() const;

private:
    double nextCellY() const;
    void addCell(const pf::DisplayObjectPtr& cell, double y);
    void onBack();
    bool hideReadMark();

    // The cells' bounds in the container's own space, grown by each cell as it is added, so a
    // chat's layout measures each cell once instead of the whole list for every cell.
    pf::Rect cellBounds_{};
    int boundedCells_ = 0;
    // cellBounds_ while the container holds just the cells it was grown by (the scroller's
    // hit area aside).
    const pf::Rect* keptCellBounds(int hitAreas) const;
    // 1 while the scroller's hit area is in the container, else 0.
    int hitAreaCount() const;

    Services s_;
    bool setUp_ = false;
};
