#include "story/StartKaigiController.hpp"

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "system/MyClickManager.hpp"
#include "system/PopupView.hpp"
#include "system/SceneController.hpp"
#include "system/SceneNames.hpp"
#include "system/SoundMaster.hpp"

StartKaigiController::StartKaigiController(pf::MovieClip* anime, PopupView* popup, const Services& services)
    : startKaigiAnime(anime), popupView(popup), s_(services) {
    if (startKaigiAnime) startKaigiView = startKaigiAnime->findAs<pf::MovieClip>("startKaigiView");
    if (!startKaigiView) pf::trace("StartKaigiController: no startKaigiView");
    dayCount_ = s_.foManager ? s_.foManager->getDayCount() : 0;
    setTotalItem();
    itemArray.assign(1, nullptr);
    MyClickManager* clicks = s_.myClickManager;
    for (int i = 1; i <= ICON_COUNT; ++i) {
        auto* icon = startKaigiView ? startKaigiView->findAs<pf::DisplayObjectContainer>("itemList.icon" + std::to_string(i))
                                    : nullptr;
        if (!icon || totalItem <= i) continue;
        icon->visible = true;
        const bool got = s_.foManager && s_.foManager->getItemInAll(dayCount_, i) > 0;
        const Json* record = got ? recordOf(i) : nullptr;
        itemArray.push_back(record);
        if (!record) continue;
        if (auto pic = picture(*record)) {
            pic->scaleX = pic->scaleY = ICON_SCALE;
            icon->addChild(pic);
        }
        if (clicks) {
            clicks->addEventListener(icon, ClickHandler({this, "StartKaigi::onIcon"}, [this, i](pf::Event&) { onIcon(i); }));
            clicks->setKey(icon, i);
        }
        icon->mouseChildren = false;
    }
    if (clicks && startKaigiView) {
        if (auto* b = startKaigiView->find("continueButton"))
            clicks->addEventListener(b, ClickHandler({this, "StartKaigi::continue"}, [this](pf::Event&) { onContinueButton(); }));
        if (auto* b = startKaigiView->find("startKaigiButton"))
            clicks->addEventListener(b, ClickHandler({this, "StartKaigi::start"}, [this](pf::Event&) { onStartKaigiButton(); }));
    }
    if (auto* d = startKaigiView ? startKaigiView->find("itemDetail") : nullptr) d->visible = false;
}

StartKaigiController::~StartKaigiController() = default;

// Stays 0 when Pro is missing, the day lies outside the list or the day's entry is not a list; no
// icon then passes the constructor's test. The sign of the day is checked before the cast to an
// unsigned index.
void StartKaigiController::setTotalItem() {
    totalItem = 0;
    if (!s_.pro) return;
    const Json& detail = s_.pro->itemDetail;
    if (detail.is_array() && dayCount_ >= 0 && static_cast<std::size_t>(dayCount_) < detail.size() &&
        detail[static_cast<std::size_t>(dayCount_)].is_array())
        totalItem = static_cast<int>(detail[static_cast<std::size_t>(dayCount_)].size());
}

// An entry is either a single record or a list of versions of it. The result points into Pro's
// data and is not a copy.
const StartKaigiController::Json* StartKaigiController::recordOf(int i) {
    const Json& entry = s_.pro->itemDetail[static_cast<std::size_t>(dayCount_)][static_cast<std::size_t>(i)];
    const Json* record = &entry;
    if (entry.is_array()) {
        // A versioned item shows its saved version; a version the list does not have
        // (or one saved without its version) shows nothing rather than the whole list.
        const int v = s_.foManager->isItemVersion(dayCount_, i) ? s_.foManager->getItemVersion(dayCount_, i) : -1;
        // The negative case must come first, as the cast would turn -1 into a huge index. With
        // three versions, a saved version 2 gives the last one and 3 is refused.
        if (v < 0 || static_cast<std::size_t>(v) >= entry.size() || !entry[static_cast<std::size_t>(v)].is_object()) {
            pf::trace("StartKaigiController: day " + std::to_string(dayCount_) + " item " + std::to_string(i) +
                      " has no version " + std::to_string(v) + " to show");
            return nullptr;
        }
        record = &entry[static_cast<std::size_t>(v)];
    }
    if (!record->is_object() || !record->contains("Image")) {
        pf::trace("StartKaigiController: day " + std::to_string(dayCount_) + " item " + std::to_string(i) +
                  " has no picture to show");
        return nullptr;
    }
    return record;
}

// Asks the library anew on each call, as the icon and the detail panel each need a picture of the
// same record. A failed creation is traced and becomes null, and both callers then go on without a
// picture.
pf::DisplayObjectPtr StartKaigiController::picture(const Json& record) {
    const std::string cls = ScriptValue::text(record, "Image").value_or("");
    if (!s_.library) return nullptr;
    try {
        return s_.library->create(cls);
    } catch (const std::exception& e) {
        pf::trace(std::string("StartKaigiController: ") + e.what());
        return nullptr;
    }
}

// An item that was got but has no record to show counts as not got here, since itemArray holds
// null for both.
bool StartKaigiController::isItemList() const {
    for (std::size_t i = 1; i < itemArray.size(); ++i)
        if (itemArray[i]) return true;
    return false;
}

// Sets the detail panel to the opposite of the list, buttons and titles, so one call switches
// between the two views.
void StartKaigiController::setListShown(bool shown) {
    if (!startKaigiView) return;
    for (const char* n : {"itemList", "continueButton", "startKaigiButton", "titleMC", "titleMC2"})
        if (auto* o = startKaigiView->find(n)) o->visible = shown;
    if (auto* d = startKaigiView->find("itemDetail")) d->visible = !shown;
}

void StartKaigiController::onIcon(int itemNo) {
    if (itemNo < 1 || static_cast<std::size_t>(itemNo) >= itemArray.size() || !itemArray[itemNo]) return;
    const Json& record = *itemArray[static_cast<std::size_t>(itemNo)];
    auto* detail = startKaigiView ? startKaigiView->findAs<pf::DisplayObjectContainer>("itemDetail") : nullptr;
    if (!detail) return;
    // The close handler exists only while the detail is open: it is added here and taken off in
    // onCloseButton().
    if (auto* close = detail->find("closeButton"); close && s_.myClickManager)
        s_.myClickManager->addEventListener(close, ClickHandler({this, "StartKaigi::close"}, [this](pf::Event&) {
            onCloseButton();
        }));
    setListShown(false);
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (auto* holder = detail->findAs<pf::DisplayObjectContainer>("itemIcon")) {
        // The first opening takes out the layout's child named dummy, later ones the picture of
        // the item shown before. The parent check keeps removeChild() from being called for an
        // object that is no longer in this holder.
        pf::DisplayObject* old = detailPicture_ ? detailPicture_ : holder->getChildByName("dummy");
        if (old && old->parent() == holder) holder->removeChild(old);
        detailPicture_ = nullptr;
        if (auto pic = picture(record)) {
            pic->scaleX = pic->scaleY = ICON_SCALE;
            detailPicture_ = holder->addChild(pic);
        }
    }
    if (auto* t = detail->findAs<pf::TextField>("titleText")) t->setText(ScriptValue::text(record, "Name").value_or(""));
    if (auto* t = detail->findAs<pf::TextField>("detailText")) t->setText(ScriptValue::text(record, "Body").value_or(""));
}

void StartKaigiController::onCloseButton() {
    if (auto* close = startKaigiView ? startKaigiView->find("itemDetail.closeButton") : nullptr; close && s_.myClickManager)
        s_.myClickManager->removeEventListener(close);
    setListShown(true);
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}

void StartKaigiController::onContinueButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (popupView) popupView->popView();
}

void StartKaigiController::onStartKaigiButton() {
    if (s_.sceneController) s_.sceneController->toScene(SceneNames::SaveScene, false);
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}
