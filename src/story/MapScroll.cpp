#include "story/MapScroll.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "scenario/DayScript.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/TextIDs.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyScroll.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

using Json = ScriptValue::Json;

MapScroll::MapScroll() : Base_pop() {
    x = 0;
    y = 0;
    visible = true;
}

MapScroll::~MapScroll() {
    if (!s_.myClickManager || !mapAria) return;
    for (int i = 0; i < ROOM_COUNT; ++i)
        if (auto* b = mapAria->find("roomButton" + std::to_string(i))) s_.myClickManager->removeEventListener(b);
}

void MapScroll::bindClass(pf::Library& library) { library.bindClass<MapScroll>("MapScroll"); }

void MapScroll::setup(const Services& services) {
    if (setUp_) return;
    setUp_ = true;
    s_ = services;
    mapAria = findAs<pf::MovieClip>("mapAria");
    mapMask = find("mapMask");
    if (!mapAria) return pf::trace("MapScroll: no mapAria; the map shows nothing");
    if (mapMask) mapMask->setHeight(mapMask->height() + s_.maskHeightChange);
    container_def_Y = mapAria->y;
}

void MapScroll::_ini() {
    if (!mapAria) return;
    for (int i = 0; i < static_cast<int>(Pro::roomNameArray.size()); ++i) {
        auto* b = mapAria->find("roomButton" + std::to_string(i));
        if (!b || !s_.myClickManager) continue;
        s_.myClickManager->addEventListener(b, ClickHandler({this, "MapScroll::onRoomButton"}, [this, i](pf::Event&) {
            onRoomButton(i);
        }));
        s_.myClickManager->setKey(b, i);
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(b)) c->mouseChildren = false;
    }
    for (int i = 1; i <= ICON_COUNT; ++i)
        if (auto* icon = mapAria->find("icon" + std::to_string(i))) {
            icon->mouseEnabled = false;
            if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(icon)) c->mouseChildren = false;
        }
}

void MapScroll::play_loop() {
    if (myScroll) myScroll->play_loop();
}

bool MapScroll::isMoving() const { return myScroll && myScroll->isMove(); }

void MapScroll::initScroll() {
    if (!mapAria) return;
    // The old scroller goes before the map returns to its design y, so the new one is started from
    // there; a kept position is written only after _start.
    myScroll.reset();
    mapAria->y = container_def_Y;
    if (mapMask) mapAria->mask = mapMask->self();
    myScroll = std::make_unique<MyScroll>(mapAria);
    myScroll->_start();
    // A position of exactly 0 means none was kept: the design position stays.
    if (s_.pro && s_.pro->lastMapPositionY != 0) mapAria->y = s_.pro->lastMapPositionY;
}

bool MapScroll::isClosed(int room, int day, int event) const { return DayScript::roomClosed(room, day, event); }

void MapScroll::onRoomButton(int room) {
    MyFileObjectManager* fo = s_.foManager;
    const int day = fo ? fo->getDayCount() : 0;
    // Without a file object manager the day counts as 0, so the tap ends in onRoomFunction and no
    // room changes.
    if (day == 0) {
        if (onRoomFunction) onRoomFunction();
        return;
    }
    if (isMoving()) return;
    const int event = fo ? fo->getDayEvent() : 1;
    if (isClosed(room, day, event)) {
        if (noEnterTextFunc) noEnterTextFunc();
        return;
    }
    if (s_.pro) {
        s_.pro->roomNo = room;
        s_.pro->charaBitInRoom = s_.pro->charaInRoom(day, room, event);
    }
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::RoomScene);
    if (s_.soundMaster) s_.soundMaster->playSE("walk");
    if (s_.pro && mapAria) s_.pro->lastMapPositionY = mapAria->y;
}
