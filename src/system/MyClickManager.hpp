#pragma once
// The registry of tappable objects: turns the platform's pointer events on registered
// objects into "MY_CLICK", "MY_DOWN", "MY_MOVE", "MY_OUT" and "MY_OVER", shades an object
// while pressed and keeps an integer key and an enable flag per object.
#include <functional>
#include <memory>
#include <vector>

#include "system/MyClick.hpp"

class MyClickManager {
public:
    explicit MyClickManager(double commonDownMeido = 0);
    ~MyClickManager();
    MyClickManager(const MyClickManager&) = delete;
    MyClickManager& operator=(const MyClickManager&) = delete;

    // Press lightness the click, down and down-and-click registrations give a record.
    double commonDownMeido;
    // The records, in creation order.
    std::vector<std::shared_ptr<MyClick>> myClickArr;

    void addEventListener(pf::DisplayObject* obj, ClickHandler handler);
    void addEventListenerDown(pf::DisplayObject* obj, ClickHandler handler);
    void addEventListenerDownUp(pf::DisplayObject* obj, ClickHandler downHandler, ClickHandler clickHandler);
    void addEventListenerMove(pf::DisplayObject* obj, ClickHandler handler);
    void addEventListenerOut(pf::DisplayObject* obj, ClickHandler handler);
    void addEventListenerOver(pf::DisplayObject* obj, ClickHandler handler);

    void setKey(pf::DisplayObject* obj, int key);
    // The key of the record of the event's target (the innermost object hit); 0 without one.
    int getKey(const pf::Event& event) const;

    // Takes off every handler registered here for obj and its press tracking, and drops
    // its record. Nothing happens for an object without a record.
    void removeEventListener(pf::DisplayObject* obj);
    // The same for every record whose object lies inside container now (not its own).
    void removeEventListenerAll(pf::DisplayObject* container);

    // These act only on an object that has a record.
    void setDefaultMeido(pf::DisplayObject* obj, double lightness);
    void setDownMeido(pf::DisplayObject* obj, double lightness);
    void setClickFlg(pf::DisplayObject* obj, bool enabled);

    // The record of obj, or null.
    MyClick* recordOf(const pf::DisplayObject* obj) const;

private:
    std::shared_ptr<MyClick> findOrCreate(pf::DisplayObject* obj);
    // Drops records whose object no longer exists.
    void purge();
};
