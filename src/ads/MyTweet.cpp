#include "ads/MyTweet.hpp"

#include "platform/core/device.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/http.hpp"
#include "system/MyUtil.hpp"

MyTweet::MyTweet(const AdPlatform& platform, std::string d, std::string name, std::string prefix)
    : domain(std::move(d)), appName(std::move(name)), appPrefix(std::move(prefix)), linkPath("qm" + appPrefix),
      platform_(platform) {
    tweetANE = std::make_unique<TweetANE>(platform_.net);
    tweetANEiOS = std::make_unique<TweetANEiOS>(platform_.net, platform_.device);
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
        const pf::DeviceProfile& device = platform_.device;
        if (device.manufacturer.find("iOS") == std::string::npos && device.os.find("Windows") == std::string::npos) {
            tweetANE->tweet_img(msg, picture);
            return;
        }
        MyUtil::webOpen(platform_.net, sharePage(text));
    } catch (const std::exception& e) {
        pf::trace(std::string("share: ") + e.what());
    }
}
