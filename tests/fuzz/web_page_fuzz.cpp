// The web view's page reader over arbitrary markup and a base address: the title and first
// link, the address resolution and the laid-out page with its pictures and links.
#include <map>
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "platform/net/html_page.hpp"
#include "platform/net/http.hpp"
#include "platform/net/webview.hpp"

VELMORA_FUZZ_TARGET(web_page) {
    vfuzz::quietTraces();
    vfuzz::Input in(data, size);
    const int width = 1 + in.u16() % 1200;
    std::string base = in.field(256);
    if (base.empty()) base = "http://127.0.0.1:8390/ad/footer.php";
    const std::string html = in.rest();

    (void)pf::htmlTitle(html);
    const std::string link = pf::htmlFirstLink(html);
    (void)pf::resolveUrl(base, link);
    (void)pf::resolveUrl(base, html.substr(0, 512));

    pf::HtmlPage page(html, base, width, 960);
    VELMORA_FUZZ_CHECK(page.imageUrls().size() <= pf::HtmlPage::kMaxImages);
    for (const auto& u : page.imageUrls()) VELMORA_FUZZ_CHECK(pf::isWebScheme(u));
    VELMORA_FUZZ_CHECK(page.contentHeight() >= 0);
    if (!page.imageUrls().empty()) {
        std::map<std::string, pf::BitmapDataPtr> pictures;
        pictures[page.imageUrls().front()] = std::make_shared<pf::BitmapData>(3, 2, 0xFF336699u);
        page.setImages(std::move(pictures));
    }
    for (int y = 0; y < 960; y += 97)
        for (int x = 0; x < width; x += 61) (void)page.linkAt(x, y);
    return 0;
}
