#pragma once
// The share front end: wraps the caller's text in the common message and posts it with a
// picture through the platform's share extension, or opens the app server's share page.
#include <memory>
#include <string>

#include "ads/AdPlatform.hpp"
#include "ane/quillmarsh/tweet/TweetANE.hpp"
#include "ane/quillmarsh/tweetiOS/TweetANEiOS.hpp"
#include "platform/display/display.hpp"

class MyTweet {
public:
    MyTweet(const AdPlatform& platform, std::string domain, std::string appName, std::string appPrefix);

    std::string domain, appName, appPrefix;
    std::string linkPath;  // "qm" + prefix
    std::unique_ptr<TweetANE> tweetANE;
    std::unique_ptr<TweetANEiOS> tweetANEiOS;

    // Never fails to its caller.
    void _send_for_image(const std::string& text, const pf::BitmapDataPtr& picture);

    // The message: title, the text, and "アプリ→" with the app link, one per line.
    std::string message(const std::string& text) const;
    // The share page with the message as in_msg.
    std::string sharePage(const std::string& text) const;
    // UTF-8 percent-encoding keeping letters, digits and @ * _ - . / ("+" is encoded too, so a
    // form-style decoder cannot turn it into a space).
    static std::string encode(const std::string& text);

private:
    AdPlatform platform_;
};
