#pragma once
// Remote notifications stand-in. Nothing arrives by itself on the desktop; tests (or a
// phone profile) deliver tokens, notifications and status changes through the hooks.
#include <string>

#include <nlohmann/json.hpp>

#include "platform/display/events.hpp"

namespace pf {

class Net;

namespace notifyev {
inline constexpr const char* TOKEN = "token";
inline constexpr const char* NOTIFICATION = "notification";
inline constexpr const char* STATUS = "status";
}  // namespace notifyev

class RemoteNotifier : public EventDispatcher {
public:
    explicit RemoteNotifier(Net& net) : net_(net) {}

    // False, with a trace line, when the platform supports no notification style.
    bool subscribe(const nlohmann::json& options = nlohmann::json::object());
    bool subscribed() const { return subscribed_; }
    const nlohmann::json& options() const { return options_; }

    // Test hooks: dispatch at once, Event::data carrying the text.
    void deliverToken(const std::string& token) { deliver(notifyev::TOKEN, token); }
    void deliverNotification(const std::string& payload) { deliver(notifyev::NOTIFICATION, payload); }
    void deliverStatus(const std::string& status) { deliver(notifyev::STATUS, status); }

private:
    void deliver(const char* type, const std::string& data);

    Net& net_;
    bool subscribed_ = false;
    nlohmann::json options_;
};

}  // namespace pf
