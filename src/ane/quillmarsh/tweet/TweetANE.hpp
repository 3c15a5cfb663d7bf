#pragma once
// The Android share extension's wrapper: a post with text and a PNG picture.
#include <memory>
#include <string>

#include "platform/display/display.hpp"

namespace pf {
class ExtensionContext;
class Net;
}  // namespace pf

class TweetANE {
public:
    static constexpr const char* kExtensionId = "ane.quillmarsh.tweet.TweetANE";
    explicit TweetANE(pf::Net& net);
    ~TweetANE();
    // "tweet" with the text, the PNG bytes, width, height and "png"; the call's text result,
    // or the error's message (a missing picture fails).
    std::string tweet_img(const std::string& text, const pf::BitmapDataPtr& picture);

private:
    std::unique_ptr<pf::ExtensionContext> context_;
};
