#pragma once
// Device facts: which phone the runner pretends to be.
#include <string>

namespace pf {

struct DeviceProfile {
    std::string name = "desktop";      // desktop | ios | android
    std::string manufacturer = "Linux";  // holds "iOS" or "Android" on those profiles
    std::string os = "Windows Desktop (Linux)";  // holds "Windows" on the desktop profile
    // iOS: whether the share extension can post ("ios-noshare" lacks it).
    bool shareExtension = false;
    int screenWidth = 640;
    int screenHeight = 960;

    // Profiles by name (desktop, ios, ios-noshare, android) with a screen size; unknown names
    // fall back to desktop.
    static DeviceProfile make(const std::string& name, int width = 0, int height = 0);
};

}  // namespace pf
