#include "story/HeaderManager.hpp"

#include <algorithm>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "scenario/SceneKit.hpp"
#include "system/AdFacade.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyScroll.hpp"
#include "system/PopupView.hpp"
#include "system/SettingController.hpp"
#include "system/SoundMaster.hpp"

namespace {
// Works one character at a time on the input, so the ampersands it writes are not escaped again:
// "a<b" becomes "a&lt;b".
std::string escapeHtml(const std::string& s) {
    std::string out;
    for (char ch : s) {
        switch (ch) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            default: out += ch;
        }
    }
    return out;
}
// A clip asked for a frame it lacks (day 0, or a day past the frames drawn) shows its nearest
// frame instead of an invalid one.
void showFrame(pf::DisplayObject* o, int frame) {
    // The cast also yields null for a null child, so callers can pass a getChildByName result
    // unchecked.
    auto* clip = dynamic_cast<pf::MovieClip*>(o);
    if (!clip) return;
    clip->gotoAndStop(std::clamp(frame, 1, clip->totalFrames()));
}
}  // namespace

// --- LogView -------------------------------------------------------------------------------

LogView::LogView() = default;
// Defaulted here and not in the header, because destroying the MyScroll pointer needs the full
// type, which the header only forward-declares.
LogView::~LogView() = default;

void LogView::setup(const Services& services) {
    s_ = services;
    if (ready_) return;
    ready_ = true;
    closeButton = getChildByName("closeButton");
    scrollMask_ = getChildByName("scrollMask");
    container_ = dynamic_cast<pf::DisplayObjectContainer*>(getChildByName("container"));
    logText_ = container_ ? dynamic_cast<pf::TextField*>(container_->getChildByName("logText")) : nullptr;
    if (!container_ || !logText_ || !scrollMask_) pf::trace("LogView: the layout lacks container, logText or scrollMask");
    const int extra = s_.displaynHeight - s_.stageHeight;
    if (scrollMask_) scrollMask_->setHeight(scrollMask_->height() + extra - 2 * ((extra + 1) / 2));
    if (container_) container_def_Y = container_->y;
    if (logText_) {
        nameTemplateText = logText_->htmlText();
        // A layout without the slots gets one name line in each speaker's colour.
        if (nameTemplateText.find("text0") == std::string::npos) {
            nameTemplateText.clear();
            for (int j = 0; j <= 7; ++j)
                nameTemplateText += "<font color=\"#" + std::string(Pro::nameColor[static_cast<std::size_t>(j)]) + "\">text" +
                                    std::to_string(j) + "</font>";
            nameTemplateText += "\r";
        }
    }
}

std::string LogView::buildLogText() const {
    if (!s_.foManager) return "";
    std::string out;
    for (const auto& pair : s_.foManager->getTalkLog()) {
        // Entries that are not a pair are skipped; a pair whose parts are not strings counts as
        // empty text.
        if (!pair.is_array() || pair.size() < 2) continue;
        const std::string name = pair[0].is_string() ? pair[0].get<std::string>() : "";
        const std::string line = pair[1].is_string() ? pair[1].get<std::string>() : "";
        if (!name.empty()) {
            int index = 0;
            for (std::size_t i = 0; i < Pro::nameArray.size(); ++i)
                if (Pro::nameArray[i] == name) index = static_cast<int>(i);
            // Only slots 0 to 7 exist, so a speaker further down nameArray shares slot 0, as does
            // a name not found there.
            if (index > 7) index = 0;
            std::string copy = nameTemplateText;
            for (int j = 0; j <= 7; ++j) {
                const std::string key = "text" + std::to_string(j);
                auto at = copy.find(key);
                // The speaker's slot takes the name and the others become empty, so the colour
                // comes from the template: for index 2, "text2" turns into the name and "text0"
                // into nothing.
                if (at != std::string::npos) copy.replace(at, key.size(), j == index ? escapeHtml(name) : "");
            }
            out += copy;
        }
        // Escaped because the field parses this as HTML. An entry without a name, which skips the
        // block above, adds just its line.
        out += escapeHtml(line) + "\r\r";
    }
    return out;
}

void LogView::_ini() {
    if (logText_) {
        logText_->setAutoSize(pf::AutoSize::Left);
        logText_->setHtmlText(buildLogText());
        // Lays the text out now, so the field's size is its text's when the range is measured.
        logText_->textHeight();
    }
    // Has to follow the text change, since the scroller and the opening position depend on the
    // container's new height.
    initScroll();
}

void LogView::play_loop() {
    if (myScroll) myScroll->play_loop();
}

void LogView::initScroll() {
    // The old scroller goes first, and the container returns to its layout position before a new
    // one is built on it, so no offset carries over from the last opening.
    myScroll.reset();
    if (!container_) return;
    container_->y = container_def_Y;
    container_->mask = scrollMask_ ? scrollMask_->self() : nullptr;
    myScroll = std::make_unique<MyScroll>(container_);
    myScroll->_start();
    // Open at the end: the container's bottom on the mask's bottom (in the mask's own
    // coordinates, wherever the layout placed it), 250 px further, which the spring-back
    // brings back to the lower bound.
    if (scrollMask_ && container_->height() > scrollMask_->height()) {
        pf::Rect content = container_->getBounds(container_);
        const double maskBottom = scrollMask_->y + scrollMask_->height();
        // With a mask bottom at 500 and content from 0 to 1000, y becomes 500 - 1000 - 250 = -750,
        // and the spring-back ends at -500. A log that fits the mask skips this and stays at
        // container_def_Y.
        container_->y = maskBottom - (content.y + content.height) - 250;
    }
}

// --- HeaderManager -------------------------------------------------------------------------

HeaderManager::HeaderManager() = default;
HeaderManager::~HeaderManager() = default;

// Needed before the clips are built: a logView made as a plain clip would fail the cast in _ini,
// leaving the header without its log panel.
void HeaderManager::bindClasses(pf::Library& library) {
    library.bindClass<HeaderManager>("HeaderManager");
    library.bindClass<LogView>("LogView");
}

void HeaderManager::_ini(pf::MovieClip* logMC, PopupView* popup, const Services& services) {
    s_ = services;
    logAnime = logMC;
    popupView = popup;
    logButton = getChildByName("logButton");
    myAppButton = getChildByName("myAppButton");
    settingButton = getChildByName("settingButton");
    titleMC = dynamic_cast<pf::DisplayObjectContainer*>(getChildByName("titleMC"));
    logView_ = logMC ? dynamic_cast<LogView*>(logMC->getChildByName("logView")) : nullptr;
    if (logView_) logView_->setup(services.log);
    registerTap(s_.myClickManager, logButton, alive_, [this] { onLogButton(); });
    registerTap(s_.myClickManager, settingButton, alive_, [this] { onSettingButton(); });
    registerTap(s_.myClickManager, myAppButton, alive_, [this] { onMyAppButton(); });
    if (logView_) registerTap(s_.myClickManager, logView_->closeButton, alive_, [this] { onLogClose(); });
    setTitleMC(false);
}

void HeaderManager::play_loop() {
    if (logView_) logView_->play_loop();
}

void HeaderManager::setTitleMC(bool showTitle) {
    if (!titleMC || !s_.foManager) return;
    const int d = s_.foManager->getDayCount();
    showFrame(titleMC->getChildByName("timeMC"), d);
    pf::DisplayObject* title = titleMC->getChildByName("titleTextMC");
    if (!title) return;
    // On a day whose starting chapter is 0 the title stays hidden unless the caller forces it with
    // showTitle; the day clip is updated either way.
    if (s_.foManager->getStartingChapter(d) != 0 || showTitle) {
        title->visible = true;
        showFrame(title, d);
    } else {
        title->visible = false;
    }
}

void HeaderManager::onLogButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (!logAnime || !popupView) return;
    popupView->pushNewView(logAnime, true);
    if (logView_) {
        // Rebuilt at each opening, so lines logged since the last one appear and the view starts
        // at the end again.
        logView_->_ini();
        logView_->visible = true;
    }
}

void HeaderManager::onSettingButton() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    // settingCon stays null until the scene calls setSettingController; until then a tap only
    // clicks and leaves a trace.
    if (settingCon) settingCon->startShowSettingView();
    else pf::trace("HeaderManager: no settings popup in this scene");
}

void HeaderManager::onMyAppButton() {
    if (s_.adManager) s_.adManager->_start_jishaWall();
}

void HeaderManager::onLogClose() {
    if (s_.soundMaster) s_.soundMaster->playSE("click");
    if (popupView) popupView->popView(true);
}
