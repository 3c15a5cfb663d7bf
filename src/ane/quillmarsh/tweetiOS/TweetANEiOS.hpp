#pragma once
// The iOS share extension's wrapper.
#include <memory>
#include <string>

#include "platform/display/display.hpp"

namespace pf {
class ExtensionContext;
class Net;
struct DeviceProfile;
}  // namespace pf

class TweetANEiOS {
public:
    static constexpr const char* kExtensionId = "ane.quillmarsh.tweetiOS.TweetiOSANE";
    TweetANEiOS(pf::Net& net, const pf::DeviceProfile& device);
    ~TweetANEiOS();
    // False off iOS; else the extension's "isSupported"; false when the call fails.
    bool isSupported();
    // "tweetWithTextImage" with the text and the PNG bytes (when a picture is given).
    std::string tweet_img(const std::string& text, const pf::BitmapDataPtr& picture);

private:
    std::unique_ptr<pf::ExtensionContext> context_;
    const pf::DeviceProfile& device_;
};
