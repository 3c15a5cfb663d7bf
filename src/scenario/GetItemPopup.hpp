#pragma once
// The get-item popup as the room and the final meeting place it ("getItemView"): the item's
// picture, name and text over an advert area, on the scene's popup stack. Its close and share
// buttons take taps only while it stands open. The scene keeps what is its own: which record
// an item string names and what a close goes on to.
#include <string>

#include "scenario/SceneKit.hpp"
#include "scenario/SceneServices.hpp"
#include "scenario/ScriptValue.hpp"

namespace pf {
class TextField;
}

class PopupView;

class GetItemPopup {
public:
    void findParts(SceneParts& parts);

    // Pushes the popup with its opening animation, buttons off, and fills it from the record
    // ("Name", "Body", "Image"; a null record leaves it empty). Returns the advert check taken
    // now: true shows the advert backing, false the second picture holder in its place.
    bool open(PopupView& popup, const ScriptValue::Json* record, const SceneServices& s);
    // The opening animation has stopped: the buttons take taps and the advert starts if allowed.
    void opened(const SceneServices& s, bool advert);
    // Closes it with its animation, buttons off, and stops the advert.
    void close(PopupView& popup, const SceneServices& s);

    pf::MovieClip* view = nullptr;
    pf::DisplayObject* closeButton = nullptr;
    pf::DisplayObject* tweetButton = nullptr;
    pf::TextField* title = nullptr;
    pf::TextField* detail = nullptr;
    pf::DisplayObjectContainer* image = nullptr;
    pf::DisplayObjectContainer* image2 = nullptr;
    pf::DisplayObject* adBack = nullptr;
    pf::DisplayObject* ad = nullptr;  // optional
    std::string picture;              // the class of the picture shown last

private:
    std::string owner_;
    void setButtons(const SceneServices& s, bool on);
};
