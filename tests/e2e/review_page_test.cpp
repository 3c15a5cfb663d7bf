// The review page that the review request and the settings popup open, fetched from the local
// app server as the browser would: the app server's page with the app's number.
#include <gtest/gtest.h>

#include <httplib.h>

#include "platform/display/library.hpp"
#include "platform/net/net.hpp"
#include "server/local_app_server.hpp"
#include "story/ReviewRequest.hpp"
#include "support/harness/harness.hpp"
#include "system/MyClickManager.hpp"
#include "system/MyUtil.hpp"
#include "system/PopupView.hpp"

TEST(ReviewPage, TheReviewButtonOpensTheAppServersPageWithTheAppNumber) {
    auto server = appserver::startLocalAppServer();
    ASSERT_NE(server, nullptr);
    vt::Harness h;
    std::vector<std::string> opened;
    h.runtime().net().setBrowserHook([&](const std::string& url) { opened.push_back(url); });
    pf::Library& lib = h.runtime().library();
    PopupView::bindClass(lib);
    MyClickManager clicks(-0.3);
    auto floor = std::make_shared<pf::Sprite>();
    floor->name = "floor";
    h.stage().addChild(floor);
    auto popup = lib.createAs<PopupView>("PopupView");
    floor->addChild(popup);
    floor->addEventListener(pf::ev::ENTER_FRAME, [&](pf::Event&) { popup->play_loop(); });
    nlohmann::json save = {{"review", 1}};
    ReviewRequest::Services s;
    s.library = &lib;
    s.clickManager = &clicks;
    s.saveData = &save;
    s.sinsaCheck = [] { return true; };
    s.review = [&] { MyUtil::webOpen(h.runtime().net(), MyUtil::reviewURL(server->host(), 108)); };
    ReviewRequest request(floor.get(), popup.get(), s);
    ASSERT_TRUE(request.showReviewPop(2));
    ASSERT_TRUE(h.stepUntil([&] { return popup->popupViewStatus == PopupViewStatus::SHOWING; }, 100));
    ASSERT_TRUE(h.tap("floor.reviewPop.reviewView.reviewButton"));

    ASSERT_EQ(opened.size(), 1u);
    const std::string prefix = "http://" + server->host();
    ASSERT_EQ(opened[0].rfind(prefix, 0), 0u) << opened[0];
    httplib::Client browser(prefix);
    auto page = browser.Get(opened[0].substr(prefix.size()));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    auto asked = server->requestsTo("/api_v1/review.php");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("app_id"), "108");
    clicks.removeEventListenerAll(floor.get());
}
