#include "ads/AD_NG.hpp"

#include "ads/AdPage.hpp"
#include "platform/core/timer.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "platform/net/http.hpp"
#include "system/MyUtil.hpp"

AD_NG::AD_NG(const AdPlatform& platform, std::string domain)
    : url("http://" + domain + "/api_v1/ad_ng_list.php"), platform_(platform) {
    store_ = platform_.stores.open("ng_ad_string");
    if (store_) {
        nlohmann::json v = store_->get("ngArray");
        if (!v.is_array()) {
            store_->set("ngArray", nlohmann::json::array());
        } else {
            for (const auto& e : v)
                if (e.is_string()) list_.push_back(e.get<std::string>());
        }
    }
    timeout_ = std::make_unique<pf::Timer>(platform_.timers, kTimeoutMs, 1);
    timeout_->onTimer = [this] { onFailure("★ADNG取得：タイムアウト"); };
    retry_ = std::make_unique<pf::Timer>(platform_.timers, kRetryMs);
    retry_->onTimer = [this] {
        if (retryHooked_) check_start();
    };
    check_start();
}

AD_NG::~AD_NG() = default;

void AD_NG::check_start() {
    loader_ = std::make_unique<pf::URLLoader>(platform_.net);
    loader_->maxBytes = adpage::kMaxReplyBytes;
    loader_->url = url + "?xram=" + std::to_string(platform_.xGetRandom(1, 1000));
    loader_->addEventListener(pf::netev::COMPLETE, [this](pf::Event&) { onReply(); });
    loader_->addEventListener(pf::netev::IO_ERROR, [this](pf::Event&) { onFailure("★ADNG取得：接続NGイベント"); });
    loader_->addEventListener(pf::netev::SECURITY_ERROR, [this](pf::Event&) { onFailure("★ADNG取得：接続NGイベント"); });
    loader_->load();
    timeout_->reset();
    timeout_->start();
    retryHooked_ = false;
}

void AD_NG::unhook() {
    timeout_->reset();
    if (loader_) {
        loader_->close();
        loader_->removeAllListeners();
    }
}

AD_NG::Reply AD_NG::readReply(int status, const std::string& body) {
    Reply r;
    if (status != 200 || body.size() > adpage::kMaxReplyBytes) return r;
    std::string text = MyUtil::trim(body);
    if (text.empty()) {
        r.kind = Reply::Empty;
        return r;
    }
    r.kind = Reply::List;
    // Splits on CRLF only: "aa\r\nbb" gives "aa" at 0, then "bb" from 4. Two breaks in a row yield
    // an empty entry.
    for (std::size_t at = 0;;) {
        auto next = text.find("\r\n", at);
        r.list.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 2;
    }
    return r;
}

void AD_NG::onReply() {
    // Body and status are taken before unhook() closes the loader.
    std::string body = loader_ ? loader_->data() : std::string();
    int status = loader_ ? loader_->status() : 0;
    unhook();
    retryHooked_ = false;
    Reply reply = readReply(status, body);
    if (reply.kind == Reply::Refused) {
        onFailure("★ADNG取得：折り返しデータが不正");
        return;
    }
    done_ = true;
    // An empty reply leaves both the list and the stored copy as they were.
    if (reply.kind == Reply::Empty) {
        pf::trace("★ADNG取得：からっぽ");
        return;
    }
    list_ = std::move(reply.list);
    if (store_) {
        store_->set("ngArray", list_);
    }
    pf::trace("★ADNG取得OK");
}

void AD_NG::onFailure(const char* line) {
    pf::trace(line);
    unhook();
    // The loader is dropped on the next attempt; a late reply cannot reach a closed one.
    retryHooked_ = true;
    retry_->start();
}
