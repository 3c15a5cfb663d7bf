// The advert server's replies: the exception list (then matched against an address, as a
// navigation inside an advert view is) and the install ping's acknowledgement.
#include <string>

#include "ads/AD_NG.hpp"
#include "ads/AdPage.hpp"
#include "ads/MyDB.hpp"
#include "fuzz/fuzz_target.hpp"
#include "platform/net/http.hpp"

VELMORA_FUZZ_TARGET(ad_replies) {
    vfuzz::quietTraces();
    vfuzz::Input in(data, size);
    const std::uint8_t s = in.byte();
    const int status = s < 128 ? 200 : (s < 192 ? 404 : 100 + s);
    const std::string target = in.field(512);
    const std::string body = in.rest();

    AD_NG::Reply reply = AD_NG::readReply(status, body);
    VELMORA_FUZZ_CHECK(reply.kind == AD_NG::Reply::List || reply.list.empty());
    if (status != 200) VELMORA_FUZZ_CHECK(reply.kind == AD_NG::Reply::Refused);
    for (const auto& e : reply.list) {
        VELMORA_FUZZ_CHECK(e.find("\r\n") == std::string::npos);
        // An entry never lets a page out of the web's schemes in.
        if (adpage::entryAllows(e, target)) VELMORA_FUZZ_CHECK(pf::isWebScheme(target));
    }
    (void)adpage::listAllows(reply.list, target);
    (void)adpage::withoutRandom(target);
    (void)adpage::titleFails(body.substr(0, 256), s & 1);

    if (MyDB::acknowledges(status, body)) VELMORA_FUZZ_CHECK(status == 200);
    (void)GtPushIOS::apnDivOf(body);
    return 0;
}
