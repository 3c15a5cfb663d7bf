#pragma once
// Stand-ins for the two native share extensions, registered by the runner for the phone
// profiles: they take the message and the PNG bytes and trace what a phone would post.
#include <string>

namespace pf {
class Net;
struct DeviceProfile;
}  // namespace pf

namespace ane {
// iOS profiles get the iOS extension (answering isSupported as the profile says), Android
// the Android one; the desktop profile gets none and shares through the share page.
void registerShareExtensions(pf::Net& net, const pf::DeviceProfile& device);
}  // namespace ane
