/*
 * Builds a device profile from its name, starting from the desktop defaults so that an unknown
 * name simply keeps them.
 */
#include "platform/core/device.hpp"

namespace pf {

DeviceProfile DeviceProfile::make(const std::string& name, int width, int height) {
    DeviceProfile p;
    if (name == "ios" || name == "ios-noshare") {
        p.name = name;
        p.shareExtension = name == "ios";
        p.manufacturer = "Apple iOS";
        p.os = "iPhone OS 17.0";
        p.screenWidth = 1125;
        p.screenHeight = 2436;
    } else if (name == "android") {
        p.name = "android";
        p.manufacturer = "Android Linux";
        p.os = "Linux 5.10 Android";
        p.screenWidth = 1080;
        p.screenHeight = 1920;
    }
    // Both sizes must be positive to replace the profile's screen: 800 by 0 leaves it as it was.
    if (width > 0 && height > 0) {
        p.screenWidth = width;
        p.screenHeight = height;
    }
    return p;
}

}  // namespace pf
