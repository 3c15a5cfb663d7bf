#pragma once
// What the advert layer needs from the application object: the layer its overlays sit on,
// the real display size, the frame rate and suspend mark, its callbacks for the own-app
// advert and the wall, the music pause of an idle showing, the interstitial's talk lines and
// the click manager. Main supplies one; tests supply their own.
#include <functional>
#include <string>

namespace pf {
class DisplayObject;
class DisplayObjectContainer;
}  // namespace pf

class AdHost {
public:
    virtual ~AdHost() = default;

    virtual pf::DisplayObjectContainer& adLayer() = 0;
    virtual int displayWidth() const = 0;
    virtual int displaynHeight() const = 0;
    virtual int fps() const = 0;
    virtual int chudanFlg() const = 0;

    virtual void call_zengamen_ok() = 0;
    virtual void call_zengamen_ng() = 0;
    virtual void call_zengamen_stop(int flg) = 0;
    virtual void call_appJisha_stop(int flg) = 0;

    virtual void chudanBGM() = 0;
    virtual void rePlayBGM() = 0;
    // The "InterAd" line of character 1 to 6; "" when the script has none.
    virtual std::string interAdLine(int chara) = 0;

    // Click-manager registration of a button (replacing an earlier one of it).
    virtual void registerTap(pf::DisplayObject* button, std::function<void()> onTap) = 0;
    virtual void unregisterTap(pf::DisplayObject* button) = 0;
};
