#pragma once
// Rules shared by every advert web view: the failed-page title test, the page address
// without its random part, the exception-list match and the one browser opening per tap.
#include <string>
#include <vector>

namespace pf {
class Net;
class WebView;
}  // namespace pf

namespace adpage {

// Largest advert page or list reply taken; anything bigger is a failure.
inline constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

// True when the title marks a failed page: empty, or "404", "Not" or "ページが" found at
// index `from` or later (0 for advert units, 1 for the own-app advert and the wall).
bool titleFails(const std::string& title, std::size_t from);

// The location cut before "&xram=" when that text stands after its first character.
std::string withoutRandom(const std::string& location);

// An exception-list entry lets a navigation run inside the view when, after trimming, it
// names a host (with an optional port and scheme) equal to the target's and the target's
// path starts with the entry's path. Entries naming no host are ignored.
bool entryAllows(const std::string& entry, const std::string& target);
bool listAllows(const std::vector<std::string>& list, const std::string& target);

// True when the page was a finished http(s) reply of status 200 within the size limit.
bool pageAccepted(const pf::WebView& view);

// Opens the address in the system browser only for the tap under way in a shown view, at
// most once per tap, and only http/https (the opener checks the scheme again).
bool openForTap(pf::Net& net, pf::WebView& view, const std::string& url);

}  // namespace adpage
