/*
 * Wraps a text in the common message and chooses one way to share it: the iOS extension if
 * supported, the other extension on devices that are neither iOS nor Windows, and otherwise the
 * share page in the browser.
 */
#include "ads/MyTweet.hpp"

#include "platform/backend/runtime.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/http.hpp"
#include "system/MyUtil.hpp"

MyTweet::MyTweet(std::string d, std::string name, std::string prefix)
    : domain(std::move(d)), appName(std::move(name)), appPrefix(std::move(prefix)), linkPath("qm" + appPrefix) {
    tweetANE = std::make_unique<TweetANE>();
    tweetANEiOS = std::make_unique<TweetANEiOS>();
}

std::string MyTweet::message(const std::string& text) const {
    return appName + "\n" + text + "\n" + "アプリ→" + "http://" + domain + "/" + linkPath;
}

std::string MyTweet::encode(const std::string& text) { return pf::percentEncode(text, "@*_-./"); }


std::string MyTweet::sharePage(const std::string& text) const {
    // The message holds line breaks and may hold "&", which would end the in_msg value if left
    // unencoded; a line break becomes %0A.
    return "http://" + domain + "/api_v1/tw_common.php?in_msg=" + encode(message(text));
}

void MyTweet::_send_for_image(const std::string& text, const pf::BitmapDataPtr& picture) {
    try {
        std::string msg = message(text);
        if (tweetANEiOS->isSupported()) {
            tweetANEiOS->tweet_img(msg, picture);
            return;
        }
        const pf::DeviceProfile& device = pf::rt().device();
        if (device.manufacturer.find("iOS") == std::string::npos && device.os.find("Windows") == std::string::npos) {
            tweetANE->tweet_img(msg, picture);
            return;
        }
        // Reached on Windows, and on iOS without the extension. Only the text travels this way;
        // the picture is dropped.
        MyUtil::webOpen(sharePage(text));
    } catch (const std::exception& e) {
        pf::trace(std::string("share: ") + e.what());
    }
}
