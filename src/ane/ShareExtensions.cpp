/*
 * Registers the share extension that fits the device, iOS or Android, and none for other devices.
 * The registered object posts nothing: it answers the support question and traces other calls.
 */
#include "ane/ShareExtensions.hpp"

#include "ane/quillmarsh/tweet/TweetANE.hpp"
#include "ane/quillmarsh/tweetiOS/TweetANEiOS.hpp"
#include "platform/core/device.hpp"
#include "platform/core/trace.hpp"
#include "platform/net/net.hpp"

namespace ane {
namespace {

class TracedShare : public pf::ExtensionContext {
public:
    TracedShare(std::string id, bool supported) : id_(std::move(id)), supported_(supported) {}
    nlohmann::json call(const std::string& name, const nlohmann::json& args) override {
        if (name == "isSupported") return supported_;
        // The picture is expected as binary data in the second argument; if that is absent or of
        // another type, the size is given as 0 and the call still answers "ok".
        std::size_t bytes = args.size() > 1 && args[1].is_binary() ? args[1].get_binary().size() : 0;
        pf::trace("share extension " + id_ + ": " + name + " with " + std::to_string(bytes) + " bytes of PNG");
        return "ok";
    }

private:
    std::string id_;
    bool supported_;
};

}  // namespace

void registerShareExtensions(pf::Net& net, const pf::DeviceProfile& device) {
    if (device.manufacturer.find("iOS") != std::string::npos) {
        // Copied into the factory, which may run after this function has returned and must not
        // hold a reference to device.
        bool supported = device.shareExtension;
        net.registerExtension(TweetANEiOS::kExtensionId, [supported] {
            return std::make_unique<TracedShare>(TweetANEiOS::kExtensionId, supported);
        });
    } else if (device.manufacturer.find("Android") != std::string::npos) {
        net.registerExtension(TweetANE::kExtensionId,
                              [] { return std::make_unique<TracedShare>(TweetANE::kExtensionId, true); });
    }
}

}  // namespace ane
