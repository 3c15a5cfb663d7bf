#include "story/TalkScroll.hpp"

#include <algorithm>
#include <cmath>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"
#include "platform/text/text_field.hpp"
#include "scenario/MyFileObjectManager.hpp"
#include "scenario/Pro.hpp"
#include "story/TalkBox.hpp"
#include "system/BitmapDataMaster.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyScroll.hpp"
#include "system/SoundMaster.hpp"

TalkScroll::TalkScroll() : Base_pop() {
    // The list places itself at its parent's origin.
    x = 0;
    y = 0;
}

// Defaulted here, where `MyScroll` is a complete type; the header only forward-declares it.
TalkScroll::~TalkScroll() = default;

void TalkScroll::bindClass(pf::Library& library) { library.bindClass<TalkScroll>("TalkScroll"); }

void TalkScroll::setup(const Services& services) {
    if (setUp_) return;
    setUp_ = true;
    s_ = services;
    container = findAs<pf::MovieClip>("container");
    replyButton = findAs<pf::MovieClip>("replyButton");
    leftButton = find("leftButton");
    scrollMask = find("scrollMask");
    if (!container) {
        pf::trace("TalkScroll: no container; the list shows nothing");
        return;
    }
    if (scrollMask) scrollMask->setHeight(scrollMask->height() + s_.maskHeightChange);
    container_def_Y = container->y;
    if (s_.myClickManager) {
        if (leftButton) {
            s_.myClickManager->addEventListener(leftButton, ClickHandler({this, "TalkScroll::onBack"}, [this](pf::Event&) {
                onBack();
            }));
            s_.myClickManager->setDownMeido(leftButton, 0);
            if (auto* c = dynamic_cast<pf::DisplayObjectContainer*>(leftButton)) c->mouseChildren = false;
        }
        if (replyButton) {
            // The reply bar does nothing by itself; the phone adds its own handler.
            s_.myClickManager->addEventListener(replyButton, ClickHandler({this, "TalkScroll::reply"}, [](pf::Event&) {}));
            s_.myClickManager->setDownMeido(replyButton, 0);
        }
    }
    container->removeChildren();
}

void TalkScroll::_ini(bool) { initScroll(); }

void TalkScroll::play_loop() {
    if (myScroll) myScroll->play_loop();
}

void TalkScroll::initScroll() {
    if (!container) return;
    myScroll.reset();
    container->y = container_def_Y;
    if (scrollMask) container->mask = scrollMask->self();
    myScroll = std::make_unique<MyScroll>(container, nullptr, keptCellBounds(0));
    myScroll->_start();
}

int TalkScroll::hitAreaCount() const {
    return myScroll && myScroll->tgHitArea && myScroll->tgHitArea->parent() == container ? 1 : 0;
}

const pf::Rect* TalkScroll::keptCellBounds(int hitAreas) const {
    if (!container || boundedCells_ == 0 || container->numChildren() != boundedCells_ + hitAreas) return nullptr;
    if (container->children().back().get() != lastCell) return nullptr;
    return &cellBounds_;
}

int TalkScroll::cellCount() const {
    if (!container) return 0;
    int n = 0;
    // `DummySprite` children are not messages and are left out of the count.
    for (const auto& c : container->children()) n += dynamic_cast<DummySprite*>(c.get()) == nullptr;
    return n;
}

bool TalkScroll::isMove() const { return myScroll && myScroll->isMove(); }

// An empty list starts at 0. After a cell at y 130 that is 100 high, the next one goes to 130 +
// 100 + 30 = 260.
double TalkScroll::nextCellY() const {
    if (!lastCell) return 0;
    return lastCell->y + lastCell->height() + CELL_GAP;
}

// True past the last regular day, either in the saved progress or in the day an album replay is
// showing.
bool TalkScroll::hideReadMark() {
    const int day = s_.foManager ? s_.foManager->getDayCount() : 0;
    if (day > Pro::MAX_DAY_COUNT) return true;
    return s_.pro && s_.pro->isPlayingAlbum && s_.pro->albumPlayDay > Pro::MAX_DAY_COUNT;
}

// The name picks the kind of cell: one found in `lineNameArray` gives a member cell, with its
// index also choosing the icon, and any other name gives the player's own cell. If the cell can't
// be built, the list stays unchanged.
void TalkScroll::setCell(const std::string& nameString, const std::string& bodyString) {
    if (!container || !s_.library) return pf::trace("TalkScroll: no list to add \"" + bodyString + "\" to");
    const double cellY = nextCellY();
    int icon = -1;
    for (std::size_t i = 0; i < Pro::lineNameArray.size(); ++i)
        if (Pro::lineNameArray[i] == nameString) {
            icon = static_cast<int>(i);
            break;
        }
    pf::DisplayObjectPtr cell;
    try {
        cell = s_.library->create(icon >= 0 ? "TalkCell" : "MyTalkCell");
    } catch (const std::exception& e) {
        return pf::trace(std::string("TalkScroll: ") + e.what());
    }
    auto* box = dynamic_cast<pf::DisplayObjectContainer*>(cell.get());
    if (!box) return pf::trace("TalkScroll: a cell class is no container");
    if (icon < 0 && hideReadMark()) {
        if (auto* kidoku = box->find("kidoku")) kidoku->visible = false;
    }
    if (auto* name = box->findAs<pf::TextField>("nameText")) name->setText(nameString);
    if (auto* bubble = box->findAs<TalkBox>("talkFukidashi")) {
        bubble->library = s_.library;
        bubble->writeText(bodyString);
        // The bubble is centred on its y, so half its height is added to hold its top at 43: a
        // height of 90 gives y 88.
        bubble->y = BUBBLE_TOP + bubble->height() / 2;
    } else {
        pf::trace("TalkScroll: the cell has no bubble talkFukidashi");
    }
    if (icon >= 0) {
        if (auto* holder = box->findAs<pf::DisplayObjectContainer>("iconImage")) {
            holder->removeChildren();
            pf::BitmapDataPtr data = s_.bitmapDataMaster ? s_.bitmapDataMaster->getLineIcon(icon) : nullptr;
            if (data) {
                auto bmp = std::make_shared<pf::Bitmap>(data);
                bmp->x = -data->width() / 2.0;
                bmp->y = -data->height() / 2.0;
                holder->addChild(bmp);
            }
        }
    } else {
        // Done after the text is written, because the bubble's size can change the cell's width. A
        // cell 300 wide gets x 200 - 150 = 50.
        cell->x = OWN_CELL_CENTRE_X - cell->width() / 2;
    }
    addCell(cell, cellY);
}

void TalkScroll::setImageCell(int imageNo) {
    if (!container || !s_.library) return;
    const double cellY = nextCellY();
    pf::DisplayObjectPtr cell;
    try {
        cell = s_.library->create("LINEImage" + std::to_string(imageNo));
    } catch (const std::exception& e) {
        return pf::trace(std::string("TalkScroll: ") + e.what() + "; no picture shown");
    }
    addCell(cell, cellY);
}

void TalkScroll::addCell(const pf::DisplayObjectPtr& cell, double cellY) {
    cell->y = cellY;
    // Grown only while the container holds what the bounds were grown by.
    const int hitAreas = hitAreaCount();
    const bool grow = boundedCells_ == 0 ? container->numChildren() == hitAreas : keptCellBounds(hitAreas) != nullptr;
    container->addChild(cell);
    lastCell = cell.get();
    if (grow) {
        // The container's own drawing first, as getBounds takes it.
        if (boundedCells_ == 0) {
            const pf::Rect own = container->ownBounds();
            cellBounds_ = own.empty() ? pf::Rect{} : pf::Matrix{}.applyBounds(own);
        }
        cellBounds_ = cellBounds_.united(cell->boundsUnder(cell->localMatrix()));
        ++boundedCells_;
    } else {
        cellBounds_ = {};
        boundedCells_ = 0;
    }
    initScroll();
    // The newest cell comes into view; the scroller's bounce-back settles the container.
    const double maskH = scrollMask ? scrollMask->height() : 0;
    const pf::Rect* kept = keptCellBounds(hitAreaCount());
    const double contentH = kept ? container->localMatrix().applyBounds(*kept).height : container->height();
    if (scrollMask && contentH > maskH) container->y -= contentH - maskH + NEWEST_MARGIN;
}

void TalkScroll::removeAllCell() {
    lastCell = nullptr;
    cellBounds_ = {};
    boundedCells_ = 0;
    if (container) container->removeChildren();
}

// The list is hidden and emptied before the owner's callback runs, so the callback can fill it
// again from an empty start.
void TalkScroll::onBack() {
    visible = false;
    removeAllCell();
    if (setCellInfoFunc) setCellInfoFunc();
    if (s_.soundMaster) s_.soundMaster->playSE("click");
}
