#pragma once
// The interstitial's library clip: the advert frame, close button and a talk bubble in
// which one of six characters says a line, each character once per cycle of six.
#include <memory>
#include <string>
#include <vector>

#include "ads/BaseInterAdMC.hpp"

class InterAdMC : public BaseInterAdMC {
public:
    // Made from the library class "InterAdMC"; the units always reload after 3600 s.
    static std::shared_ptr<InterAdMC> make(AdManager& manager, const std::string& url, int reload_sec);

    pf::DisplayObject* ad_dummy = nullptr;
    pf::DisplayObject* close_btn = nullptr;
    pf::DisplayObject* waku = nullptr;
    pf::DisplayObject* talk1 = nullptr;
    pf::MovieClip* icon1 = nullptr;
    std::vector<int> charaNoArray{1, 2, 3, 4, 5, 6};
    std::vector<int> currentArray{1, 2, 3, 4, 5, 6};
    // The character of the last line drawn (0 before one).
    int lastChara = 0;

    bool _start() override;
    bool _start_houchi() override;
    void setTalkText();
};
