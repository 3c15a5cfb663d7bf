#pragma once
// The own-apps wall: a web view filling the display but for a margin, with a background,
// a title and a close button. It asks for its page when first opened and reuses a good one.
#include <memory>
#include <string>

#include "ads/Zengamen.hpp"
#include "platform/display/display.hpp"
#include "platform/display/movie_clip.hpp"

class Appjisha;

class AdAppJisha : public OwnAppView {
public:
    AdAppJisha(Appjisha& clip, const AdPlatform& platform, std::string address);
    void _set(const pf::Rect& area);
    void _start();
    void _stop();

    Appjisha* oya2;
};

class Appjisha {
public:
    Appjisha(AdManager& manager, int kind, pf::BitmapDataPtr background, pf::BitmapDataPtr closeButton,
             pf::BitmapDataPtr title);
    ~Appjisha();

    pf::DisplayObjectContainer* haikei = nullptr;
    pf::DisplayObjectContainer* close_btn = nullptr;
    pf::DisplayObjectContainer* moji = nullptr;
    pf::DisplayObject* _in = nullptr;
    pf::DisplayObject* loading = nullptr;
    std::unique_ptr<AdAppJisha> adZengamen;
    int stat = 0;
    int displayWidth = 640;
    int displaynHeight = 960;
    std::string adUrl;

    void _start();
    void _complete();
    void _error();
    void call_stop(int flg);

    pf::MovieClip& clip() { return *clip_; }

private:
    void place(double x, double y);
    AdManager& manager_;
    std::shared_ptr<pf::MovieClip> clip_;
};
