#pragma once
// Stand-in for the share front end until the advert layer lands.
#include <string>

class MyTweet {
public:
    MyTweet(std::string domain, std::string appName, std::string appPrefix)
        : domain(std::move(domain)), appName(std::move(appName)), appPrefix(std::move(appPrefix)) {}
    std::string domain, appName, appPrefix;
};
