#include "ads/Appjisha.hpp"

#include "ads/AdHost.hpp"
#include "ads/AdManager.hpp"
#include "platform/display/library.hpp"
#include "platform/net/http.hpp"
#include "platform/net/webview.hpp"

AdAppJisha::AdAppJisha(Appjisha& clip, const AdPlatform& platform, std::string address)
    : OwnAppView(platform, std::move(address), [&clip] { clip._complete(); }, [&clip] { clip._error(); }), oya2(&clip) {}

void AdAppJisha::_set(const pf::Rect& area) {
    rect = area;
    webView->layoutWidth = rect.width;
    hide();
    setFlg = 1;
}

void AdAppJisha::_start() {
    StartFlg = 1;
    // A page kept from an earlier start raises no new load event, so the clip's _complete is
    // called by hand.
    if (ngFlg == 0 && compFlg == 1) {
        show();
        oya2->_complete();
        return;
    }
    load();
}

void AdAppJisha::_stop() {
    StartFlg = 0;
    hide();
}

namespace {
// Gives null for a missing child and for one that is not a container; the constructor tests each
// part before using it.
pf::DisplayObjectContainer* container(pf::DisplayObjectContainer& in, const char* name) {
    return dynamic_cast<pf::DisplayObjectContainer*>(in.getChildByName(name));
}
void addBitmap(pf::DisplayObjectContainer* to, pf::BitmapDataPtr data) {
    if (to && data) to->addChild(std::make_shared<pf::Bitmap>(std::move(data)));
}
}  // namespace

Appjisha::Appjisha(AdManager& manager, int kind, pf::BitmapDataPtr background, pf::BitmapDataPtr closeButton,
                   pf::BitmapDataPtr title)
    : manager_(manager) {
    pf::Library& lib = manager.platform.library;
    clip_ = lib.has("Appjisha") ? lib.createAs<pf::MovieClip>("Appjisha") : std::make_shared<pf::MovieClip>();
    clip_->name = "jishaWall";
    haikei = container(*clip_, "haikei");
    close_btn = container(*clip_, "close_btn");
    moji = container(*clip_, "moji");
    _in = clip_->getChildByName("_in");
    loading = clip_->getChildByName("loading");
    addBitmap(haikei, std::move(background));
    addBitmap(close_btn, std::move(closeButton));
    addBitmap(moji, std::move(title));

    // The display as the application object computes it (640 x 960 on the Windows desktop).
    displayWidth = manager.host().displayWidth();
    displaynHeight = manager.host().displaynHeight();
    double up = (displaynHeight - 960) / 2.0, side = (displayWidth - 640) / 2.0;
    // The background fills the whole display, margins included.
    if (haikei) {
        pf::Rect b = haikei->getBounds(nullptr);
        haikei->x = -side;
        haikei->y = -up;
        if (b.width > 0 && b.height > 0) {
            haikei->scaleX = displayWidth / b.width;
            haikei->scaleY = displaynHeight / b.height;
        }
    }
    if (close_btn) {
        close_btn->y -= up;
        close_btn->x += side;
    }
    if (moji) {
        moji->y -= up;
        moji->x -= side;
    }
    pf::Rect area{10 - side, 110 - up, double(displayWidth - 20), double(displaynHeight - 120)};
    if (_in) {
        _in->y -= up;
        _in->x -= side;
        area.x = _in->x;
        area.y = _in->y;
    }
    std::string path = kind == 1 ? "/prof/index.php" : "/prof/app_pro.php";
    adUrl = "http://" + manager.domain + path + "?app_id=" + std::to_string(manager.appID) +
            "&v_no=" + pf::urlEncode(manager.vNo) + "&width=620&height=" + std::to_string(displaynHeight - 120);
    adZengamen = std::make_unique<AdAppJisha>(*this, manager.platform, adUrl);
    if (close_btn)
        close_btn->addEventListener(pf::ev::MOUSE_DOWN, {this, "Appjisha::close"}, [this](pf::Event&) { call_stop(0); });
    place(-3000, -3000);
    manager.host().adLayer().addChild(clip_);
    adZengamen->_set(area);
}

Appjisha::~Appjisha() {
    if (close_btn) close_btn->removeListenersOf(this);
    if (clip_->parent()) clip_->parent()->removeChild(clip_.get());
}

void Appjisha::place(double x, double y) {
    clip_->x = x;
    clip_->y = y;
}

void Appjisha::_start() {
    if (auto* p = clip_->parent()) p->addChild(clip_);
    place(0, 0);
    // stat 2 means a page has completed before, so no loading sign is needed.
    if (stat != 2 && loading) loading->visible = true;
    adZengamen->_start();
}

void Appjisha::_complete() {
    if (loading) loading->visible = false;
    stat = 2;
    place(0, 0);
}

// The clip stays up with its close button. As stat is no longer 2, the next start shows the
// loading sign again.
void Appjisha::_error() { stat = 9; }

// The view is stopped before the host is told, so the manager's wall check already answers false
// inside the callback.
void Appjisha::call_stop(int flg) {
    place(-3000, -3000);
    adZengamen->_stop();
    manager_.host().call_appJisha_stop(flg);
}
