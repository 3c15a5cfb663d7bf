#include "scenario/GetItemPopup.hpp"

#include "platform/text/text_field.hpp"
#include "system/AdFacade.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SoundMaster.hpp"

void GetItemPopup::findParts(SceneParts& parts) {
    owner_ = parts.owner();
    view = parts.get("getItemView");
    closeButton = parts.get<pf::DisplayObject>("getItemView.closeButton");
    tweetButton = parts.get<pf::DisplayObject>("getItemView.tweetButton");
    title = parts.get<pf::TextField>("getItemView.itemTexts.itemTitleText");
    detail = parts.get<pf::TextField>("getItemView.itemTexts.itemDetailText");
    image = parts.get<pf::DisplayObjectContainer>("getItemView.image");
    image2 = parts.get<pf::DisplayObjectContainer>("getItemView.image2");
    adBack = parts.get<pf::DisplayObject>("getItemView.adBack");
    ad = parts.optional<pf::DisplayObject>("getItemView.ad");
}

void GetItemPopup::setButtons(const SceneServices& s, bool on) {
    if (MyClickManager* cm = s.myClickManager) {
        cm->setClickFlg(closeButton, on);
        cm->setClickFlg(tweetButton, on);
    }
}

bool GetItemPopup::open(PopupView& popup, const ScriptValue::Json* record, const SceneServices& s) {
    popup.pushNewView(view, true);
    setButtons(s, false);
    closeButton->visible = false;
    const auto field = [&](const char* key) {
        return record && record->is_object() ? ScriptValue::text(*record, key).value_or("") : std::string();
    };
    title->setText(field("Name"));
    detail->setText(field("Body"));
    if (s.soundMaster) s.soundMaster->playSE("getItem");
    picture = field("Image");
    replacePicture(image, s.library, picture, owner_);
    const bool advert = s.adverts.sinsaCheck && s.adverts.sinsaCheck();
    adBack->visible = advert;
    image2->visible = !advert;
    return advert;
}

void GetItemPopup::opened(const SceneServices& s, bool advert) {
    closeButton->visible = true;
    setButtons(s, true);
    if (advert && s.ad_rectan_360) s.ad_rectan_360->_start(ad);
}

void GetItemPopup::close(PopupView& popup, const SceneServices& s) {
    popup.popView(true);
    closeButton->visible = false;
    if (s.soundMaster) s.soundMaster->playSE("click");
    setButtons(s, false);
    if (s.ad_rectan_360) s.ad_rectan_360->_stop();
}
