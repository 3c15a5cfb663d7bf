#pragma once
// Stand-ins for the install ping, the push registration and the tracking object until the
// advert layer lands. None of them talks to a server.
#include <string>

class MyFileObject;

class MyDB {
public:
    MyDB() = default;
    // The ping; success would set the save key install to 1. The stand-in sends nothing.
    void _install(const std::string& domain, const std::string& appPrefix, MyFileObject* so, int os);
    int installCalls = 0;
};

// The push registration made by the title's push prompt.
class GtPushIOS {
public:
    GtPushIOS(std::string push_app_id, std::string push_client_id, std::string push_domain);
    void _regist();
    std::string push_app_id, push_client_id, push_domain;
    int registCalls = 0;
};

// Made on iOS while the install ping has not succeeded; does nothing.
class Nex8Tracking {
public:
    Nex8Tracking(int appID, std::string domain) : appID(appID), domain(std::move(domain)) {}
    int appID;
    std::string domain;
    bool startSafari = false;
};
