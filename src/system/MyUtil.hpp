#pragma once
// Static helpers shared across the game: random query numbers, trimming, the browser,
// the review page, recolouring to a lightness and stage positions.
#include <string>

#include "platform/display/display.hpp"

namespace pf {
class Net;
class Random;
}  // namespace pf

class MyUtil {
public:
    // Uniform integer from nMin to nMax, both included, from the given source.
    static int xGetRandom(pf::Random& random, int nMin, int nMax);
    // Cuts spaces, line feeds and carriage returns at both ends; tabs stay.
    static std::string trim(const std::string& str);
    // Opens the address in the system browser; a failure is ignored (and traced by the net layer).
    static void webOpen(pf::Net& net, const std::string& url);
    // The review page of the app server: "http://" + domain + "/api_v1/review.php?app_id=" + appID.
    static std::string reviewURL(const std::string& domain, int appID);
    // Recolours to a lightness by the click manager's formula, keeping alpha; unlike the
    // click manager it also recolours an object whose alpha is 0.
    static void meidoChange(pf::DisplayObject* clip, double lightness);
    // The stage coordinates of the object's origin (the web-view advert unit places its
    // view by it).
    static pf::Point getStagePoint(const pf::DisplayObject* obj);
};
