#include "ane/quillmarsh/tweet/TweetANE.hpp"

#include <stdexcept>

#include "platform/net/net.hpp"
#include "platform/net/png.hpp"

TweetANE::TweetANE(pf::Net& net) : context_(net.createExtensionContext(kExtensionId)) {}
TweetANE::~TweetANE() = default;

std::string TweetANE::tweet_img(const std::string& text, const pf::BitmapDataPtr& picture) {
    try {
        // Both checks throw into the catch below, so a failure comes back as a plain string just
        // as a result does, and the caller has to tell them apart by content.
        if (!picture) throw std::invalid_argument("no picture");
        if (!context_) throw std::runtime_error("no extension " + std::string(kExtensionId));
        pf::Bytes png = pf::encodePng(*picture);
        nlohmann::json args = nlohmann::json::array(
            {text, nlohmann::json::binary(std::vector<std::uint8_t>(png.begin(), png.end())), picture->width(),
             picture->height(), "png"});
        nlohmann::json r = context_->call("tweet", args);
        return r.is_string() ? r.get<std::string>() : r.dump();
    } catch (const std::exception& e) {
        return e.what();
    }
}
