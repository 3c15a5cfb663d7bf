#include "ane/quillmarsh/tweetiOS/TweetANEiOS.hpp"

#include <stdexcept>

#include "platform/core/device.hpp"
#include "platform/net/net.hpp"
#include "platform/net/png.hpp"

TweetANEiOS::TweetANEiOS(pf::Net& net, const pf::DeviceProfile& device)
    : context_(net.createExtensionContext(kExtensionId)), device_(device) {}
TweetANEiOS::~TweetANEiOS() = default;

bool TweetANEiOS::isSupported() {
    if (device_.manufacturer.find("iOS") == std::string::npos) return false;
    try {
        if (!context_) return false;
        nlohmann::json r = context_->call("isSupported", nlohmann::json::array());
        return r.is_boolean() && r.get<bool>();
    } catch (const std::exception&) {
        return false;
    }
}

std::string TweetANEiOS::tweet_img(const std::string& text, const pf::BitmapDataPtr& picture) {
    try {
        if (!context_) throw std::runtime_error("no extension " + std::string(kExtensionId));
        nlohmann::json args = nlohmann::json::array({text});
        // The picture is optional here: without one the argument array holds the text alone, one
        // element instead of two.
        if (picture) {
            pf::Bytes png = pf::encodePng(*picture);
            args.push_back(nlohmann::json::binary(std::vector<std::uint8_t>(png.begin(), png.end())));
        }
        nlohmann::json r = context_->call("tweetWithTextImage", args);
        return r.is_string() ? r.get<std::string>() : r.dump();
    } catch (const std::exception& e) {
        return e.what();
    }
}
