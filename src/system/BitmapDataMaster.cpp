#include "system/BitmapDataMaster.hpp"

#include <exception>

#include "platform/core/trace.hpp"
#include "platform/display/library.hpp"

BitmapDataMaster::BitmapDataMaster(const pf::Library* library) {
    visible = false;
    stop();
    makeBitmapData = [library](const std::string& name) -> pf::BitmapDataPtr {
        if (library) return library->bitmapData(name);
        pf::trace("BitmapDataMaster: no library for \"" + name + "\"");
        return pf::BitmapDataPtr();
    };
}

pf::BitmapDataPtr BitmapDataMaster::getLineIcon(int iconNo) {
    if (iconNo < 0 || iconNo >= kLineIconCount) {
        pf::trace("BitmapDataMaster: no chat icon " + std::to_string(iconNo) + "; icon 0 used");
        iconNo = 0;
    }
    // A reference into the array, so the assignment below fills the cache. A request that fails or
    // throws leaves the slot empty, and the next one tries again.
    pf::BitmapDataPtr& slot = lineIconsBitMapData[static_cast<std::size_t>(iconNo)];
    if (slot) return slot;
    std::string name = "lineIcon" + std::to_string(iconNo);
    try {
        if (makeBitmapData) slot = makeBitmapData(name);
    } catch (const std::exception& e) {
        pf::trace(std::string("BitmapDataMaster: ") + e.what());
    }
    if (!slot) pf::trace("BitmapDataMaster: no picture \"" + name + "\"");
    return slot;
}
