#pragma once
// The install ping, repeated at every start until one is acknowledged; the push
// registration made once per installation; and the tracking object that does nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "ads/AdPlatform.hpp"

class MyFileObject;

namespace pf {
class RemoteNotifier;
class URLLoader;
}  // namespace pf

class MyDB {
public:
    explicit MyDB(const AdPlatform& platform);
    ~MyDB();
    // One GET of "/install/" + prefix + "_install.php" with ram and os; a 200 reply sets the
    // save key install to 1 and flushes.
    void _install(const std::string& domain, const std::string& appPrefix, MyFileObject* so, int os);
    int installCalls = 0;
    // Only a 200 reply of sensible size acknowledges the install; an error page leaves it
    // for the next start.
    static bool acknowledges(int status, const std::string& body);

private:
    void finish(bool acknowledged);
    AdPlatform platform_;
    MyFileObject* so_ = nullptr;
    std::unique_ptr<pf::URLLoader> loader_;
};

class GtPushIOS {
public:
    static constexpr int kRegistGuardSec = 60;

    // Reads the push environment from the app descriptor and prepares the notifier.
    GtPushIOS(const AdPlatform& platform, std::string app_id, std::string client_id, std::string domain);
    ~GtPushIOS();

    std::string app_id, client_id, domain;
    std::string apn_div;  // "production", "development" or "" when the descriptor has neither
    std::int64_t regDate = 0;

    void _regist();
    pf::RemoteNotifier* notifier() { return notifier_.get(); }
    int registCalls = 0;

    // The push environment named by a descriptor text ("" when none).
    static std::string apnDivOf(const std::string& descriptor);

private:
    void onToken(const std::string& token);
    AdPlatform platform_;
    std::unique_ptr<pf::RemoteNotifier> notifier_;
    std::unique_ptr<pf::URLLoader> loader_;
};

// Made on iOS while the install ping has not succeeded; does nothing.
class Nex8Tracking {
public:
    Nex8Tracking(int appID, std::string domain) : appID(appID), domain(std::move(domain)) {}
    int appID;
    std::string domain;
    bool startSafari = false;
};
