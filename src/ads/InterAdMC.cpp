#include "ads/InterAdMC.hpp"

#include <cmath>

#include "ads/AdHost.hpp"
#include "ads/AdManager.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"

std::shared_ptr<InterAdMC> InterAdMC::make(AdManager& manager, const std::string& url, int) {
    pf::Library& lib = manager.platform.library;
    std::shared_ptr<InterAdMC> clip;
    if (lib.has("InterAdMC")) {
        lib.bindClass<InterAdMC>("InterAdMC");
        clip = lib.createAs<InterAdMC>("InterAdMC");
    } else {
        clip = std::make_shared<InterAdMC>();
    }
    clip->name = "interAdMC";
    clip->bind(manager, url);
    clip->ad_dummy = clip->getChildByName("ad_dummy");
    clip->close_btn = clip->getChildByName("close_btn");
    clip->waku = clip->getChildByName("waku");
    clip->talk1 = clip->getChildByName("talk1");
    clip->icon1 = dynamic_cast<pf::MovieClip*>(clip->getChildByName("icon1"));
    if (clip->ad_dummy) clip->ad_dummy->visible = false;
    // A taller display: the advert, its frame and the button move to its middle before the
    // units take their place from the guide.
    int shift = static_cast<int>(std::ceil((manager.host().displaynHeight() - 960) / 2.0));
    for (pf::DisplayObject* part : {clip->ad_dummy, clip->waku, clip->close_btn})
        if (part) part->y += shift;
    clip->_ini(clip->ad_dummy, clip->close_btn);
    return clip;
}

bool InterAdMC::_start() {
    if (!BaseInterAdMC::_start()) return false;
    setTalkText();
    return true;
}

bool InterAdMC::_start_houchi() {
    if (!BaseInterAdMC::_start_houchi()) return false;
    setTalkText();
    return true;
}

void InterAdMC::setTalkText() {
    if (currentArray.empty()) currentArray = charaNoArray;
    int at = adManager->platform.xGetRandom(0, static_cast<int>(currentArray.size()) - 1);
    int chara = currentArray[static_cast<std::size_t>(at)];
    currentArray.erase(currentArray.begin() + at);
    lastChara = chara;
    if (icon1) icon1->gotoAndStop(chara);
    if (talk1) {
        if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(talk1))
            if (auto* text = dynamic_cast<pf::TextField*>(c->getChildByName("interText")))
                text->setText(adManager->host().interAdLine(chara));
    }
}
