#pragma once
// The floor map panel: the inn's nineteen rooms on a tall picture that drags up and down,
// one button per room and the members' icons. It keeps its position across visits, refuses
// closed rooms, and turns an allowed room tap into the change to that room.
#include <functional>
#include <memory>

#include "scenario/DayScript.hpp"
#include "scenario/SceneServices.hpp"
#include "system/Base_pop.hpp"

class MyScroll;

class MapScroll : public Base_pop {
public:
    static constexpr int ROOM_COUNT = 19;
    static constexpr int ICON_COUNT = 7;
    static constexpr int STAFF_ROOM = DayScript::kStaffRoom;

    MapScroll();
    ~MapScroll() override;
    static void bindClass(pf::Library& library);

    // What the map uses of its scene's services.
    struct Services {
        MyFileObjectManager* foManager = nullptr;
        MyClickManager* myClickManager = nullptr;
        Pro* pro = nullptr;
        SceneController* sceneController = nullptr;
        SoundMaster* soundMaster = nullptr;
        int maskHeightChange = 0;
        static Services from(const SceneServices& s) {
            return {s.foManager, s.myClickManager, s.pro, s.sceneController, s.soundMaster, s.maskHeightChange()};
        }
    };

    // Construction once the layout's children are in (mask height, design position).
    void setup(const Services& services);
    void setup(const SceneServices& services) { setup(Services::from(services)); }
    void _ini();
    void play_loop() override;
    void initScroll();
    void onRoomButton(int room);

    pf::MovieClip* mapAria = nullptr;
    pf::DisplayObject* mapMask = nullptr;
    std::unique_ptr<MyScroll> myScroll;
    double container_def_Y = 0;
    std::function<void()> onRoomFunction;
    std::function<void()> noEnterTextFunc;

    // A drag of the map in progress or coasting (the scroller's movement).
    bool isMoving() const;

private:
    bool isClosed(int room, int day, int event) const;
    Services s_;
    bool setUp_ = false;
};
