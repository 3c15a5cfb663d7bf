#pragma once
// The advert exception list: address fragments an advert view may open inside itself,
// fetched from the app server and kept in a key-value store of its own between runs.
#include <memory>
#include <string>
#include <vector>

#include "ads/AdPlatform.hpp"

namespace pf {
class KeyValueStore;
class Timer;
class URLLoader;
}  // namespace pf

class AD_NG {
public:
    static constexpr int kTimeoutMs = 10'000;
    static constexpr int kRetryMs = 15'000;

    // Opens the store and starts the first attempt at once.
    AD_NG(const AdPlatform& platform, std::string domain);
    ~AD_NG();

    std::string url;

    // What one reply of the list's address says: refused (not a whole 200 reply of sensible
    // size: an error page never replaces the list), empty (the stored list stays) or a list.
    struct Reply {
        enum Kind { Refused, Empty, List } kind = Refused;
        std::vector<std::string> list;
    };
    static Reply readReply(int status, const std::string& body);

    void check_start();
    // The stored list (empty when nothing is stored).
    const std::vector<std::string>& get_ng_list() const { return list_; }
    // True once a reply ended the attempts of this run.
    bool done() const { return done_; }

private:
    void onReply();
    void onFailure(const char* line);
    void unhook();

    AdPlatform platform_;
    pf::KeyValueStore* store_ = nullptr;
    std::vector<std::string> list_;
    std::unique_ptr<pf::URLLoader> loader_;
    std::unique_ptr<pf::Timer> timeout_;
    std::unique_ptr<pf::Timer> retry_;
    bool retryHooked_ = false;
    bool done_ = false;
};
