#include "system/MyUtil.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/clock.hpp"
#include "platform/net/net.hpp"
#include "platform/core/trace.hpp"
#include "system/MyClick.hpp"

int MyUtil::xGetRandom(pf::Random& random, int nMin, int nMax) {
    if (nMax < nMin) std::swap(nMin, nMax);
    double r = random.next();
    // A source outside [0, 1) must not push the result out of range.
    if (!(r >= 0)) r = 0;
    if (r >= 1) r = std::nextafter(1.0, 0.0);
    std::int64_t span = static_cast<std::int64_t>(nMax) - nMin + 1;
    std::int64_t v = static_cast<std::int64_t>(std::floor(r * static_cast<double>(span))) + nMin;
    return static_cast<int>(std::clamp<std::int64_t>(v, nMin, nMax));
}

std::string MyUtil::trim(const std::string& str) {
    auto cut = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
    // Half-open range: an all-blank string ends with b == e and yields an empty result.
    std::size_t b = 0, e = str.size();
    while (b < e && cut(str[b])) ++b;
    while (e > b && cut(str[e - 1])) --e;
    return str.substr(b, e - b);
}

void MyUtil::webOpen(pf::Net& net, const std::string& url) { net.openUrl(url); }

std::string MyUtil::reviewURL(const std::string& domain, int appID) {
    return "http://" + domain + "/api_v1/review.php?app_id=" + std::to_string(appID);
}

void MyUtil::meidoChange(pf::DisplayObject* clip, double lightness) {
    if (!clip) return;
    clip->colorTransform = MyClick::lightnessTransform(lightness, clip->colorTransform);
}

pf::Point MyUtil::getStagePoint(const pf::DisplayObject* obj) {
    if (!obj) return {};
    return obj->localToGlobal({0, 0});
}
