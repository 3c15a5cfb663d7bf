#include "ads/MyDB.hpp"

#include "ads/AdPage.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/http.hpp"
#include "platform/net/net.hpp"
#include "platform/net/notifications.hpp"
#include "system/MyFileObject.hpp"

MyDB::MyDB(const AdPlatform& platform) : platform_(platform) {}
MyDB::~MyDB() = default;

void MyDB::_install(const std::string& domain, const std::string& appPrefix, MyFileObject* so, int os) {
    ++installCalls;
    so_ = so;
    loader_ = std::make_unique<pf::URLLoader>(platform_.net);
    loader_->maxBytes = adpage::kMaxReplyBytes;
    loader_->url = "http://" + domain + "/install/" + appPrefix + "_install.php";
    loader_->variables = {{"ram", std::to_string(platform_.xGetRandom(1, 99999))}, {"os", std::to_string(os)}};
    loader_->addEventListener(pf::netev::COMPLETE,
                              [this](pf::Event&) { finish(acknowledges(loader_->status(), loader_->data())); });
    loader_->addEventListener(pf::netev::IO_ERROR, [this](pf::Event&) { finish(false); });
    loader_->addEventListener(pf::netev::SECURITY_ERROR, [this](pf::Event&) { finish(false); });
    loader_->load();
}

bool MyDB::acknowledges(int status, const std::string& body) {
    return status == 200 && body.size() <= adpage::kMaxReplyBytes;
}

// Each outcome of the ping ends here. A failure leaves the save key as it was, and the closed
// loader stays until the next _install replaces it.
void MyDB::finish(bool acknowledged) {
    if (acknowledged && so_) {
        so_->data["install"] = 1;
        so_->flush();
    }
    loader_->close();
    loader_->removeAllListeners();
}

// ---- GtPushIOS ----

namespace {

void eraseFirst(std::string& s, const std::string& what) {
    auto at = s.find(what);
    if (at != std::string::npos) s.erase(at, what.size());
}

}  // namespace

// White space goes first so that a commented-out entry matches however it was laid out. With
// production commented out and development live, the first is erased and the result is
// "development". If both are live, production wins, being tested first.
std::string GtPushIOS::apnDivOf(const std::string& descriptor) {
    std::string s;
    for (std::size_t i = 0; i < descriptor.size(); ++i) {
        char c = descriptor[i];
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') continue;
        if (descriptor.compare(i, 3, "\xE3\x80\x80") == 0) {  // U+3000
            // The character takes three bytes in UTF-8: two are skipped here and the third by the
            // loop's own step.
            i += 2;
            continue;
        }
        s += c;
    }
    eraseFirst(s, "<!--<string>development</string>-->");
    eraseFirst(s, "<!--<string>production</string>-->");
    auto p = s.find("<string>production</string>");
    if (p != std::string::npos && p > 0) return "production";
    auto d = s.find("<string>development</string>");
    if (d != std::string::npos && d > 0) return "development";
    return "";
}

GtPushIOS::GtPushIOS(const AdPlatform& platform, std::string app, std::string client, std::string host)
    : app_id(std::move(app)), client_id(std::move(client)), domain(std::move(host)), platform_(platform) {
    pf::Net& net = platform_.net;
    apn_div = apnDivOf(net.applicationDescriptor);
    if (apn_div.empty()) {
        pf::trace("ERROR:app.xml");
        return;
    }
    notifier_ = std::make_unique<pf::RemoteNotifier>(net);
    notifier_->addEventListener(pf::notifyev::TOKEN, [this](pf::Event& e) { onToken(e.data); });
    // The payload and the status are not used, and not written anywhere either.
    notifier_->addEventListener(pf::notifyev::NOTIFICATION, [](pf::Event&) {});
    notifier_->addEventListener(pf::notifyev::STATUS, [](pf::Event&) {});
}

GtPushIOS::~GtPushIOS() = default;

void GtPushIOS::_regist() {
    if (!notifier_) return;
    std::int64_t now = platform_.nowSec();
    if (now - regDate < kRegistGuardSec) return;
    regDate = now;
    ++registCalls;
    if (platform_.net.notificationStyles.empty()) {
        pf::trace("\n Remote Notifications not supported on this Platform !");
        return;
    }
    notifier_->subscribe();
}

void GtPushIOS::onToken(const std::string& token) {
    loader_ = std::make_unique<pf::URLLoader>(platform_.net);
    loader_->maxBytes = adpage::kMaxReplyBytes;
    loader_->url = "http://" + domain + "/APN/regist.php";
    // Query values are encoded; the token itself is never written to a trace line.
    loader_->variables = {{"registration_id", token}, {"app_id", app_id}, {"client_id", client_id}, {"apn_div", apn_div}};
    loader_->load();
}
