#pragma once
// Stand-in for the share front end until the advert layer lands.
#include <string>

#include "platform/core/trace.hpp"
#include "platform/display/display.hpp"

class MyTweet {
public:
    MyTweet(std::string domain, std::string appName, std::string appPrefix)
        : domain(std::move(domain)), appName(std::move(appName)), appPrefix(std::move(appPrefix)) {}
    std::string domain, appName, appPrefix;

    // The share front end's entry; the stand-in shares nothing and says so.
    void _send_for_image(const std::string& text, const pf::BitmapDataPtr&) {
        pf::trace("MyTweet: sharing is not built yet; not shared: " + text);
    }
};
