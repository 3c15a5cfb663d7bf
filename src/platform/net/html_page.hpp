#pragma once
// A page laid out by the embedded HTML/CSS engine (litehtml) for one web view. Built and
// laid out on a worker thread, then handed to the main thread, which draws it through the
// software renderer and asks it for the link under a point. Pictures are given to it as
// decoded bitmaps by address; a page never runs scripts and never loads style sheets.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/display.hpp"
#include "platform/display/geometry.hpp"

namespace pf {

class Renderer;

class HtmlPage {
public:
    // Pictures a page may ask for, and the largest side of one.
    static constexpr std::size_t kMaxImages = 8;
    static constexpr int kMaxImageSide = 2048;
    // Nesting the engine is given: its layout time grows exponentially with nested tables and
    // its memory with the depth of the tree, so a deeper page (no real page comes near) is
    // not laid out at all.
    static constexpr int kMaxNesting = 100;
    static constexpr int kMaxTableNesting = 4;
    // True when the markup nests within both limits (a quick scan of its tags).
    static bool nestingAllowed(const std::string& html);
    // The page was nested past the limits and left empty (the web view traces it).
    bool tooDeep() const { return tooDeep_; }

    // Parses and lays out at the given width (worker thread). The base resolves pictures
    // and links. A page nested past the limits stays empty (no layout, no links).
    HtmlPage(const std::string& html, const std::string& baseUrl, int width, int height);
    ~HtmlPage();
    HtmlPage(const HtmlPage&) = delete;
    HtmlPage& operator=(const HtmlPage&) = delete;

    // Absolute http(s) addresses of the pictures the page uses, in document order.
    const std::vector<std::string>& imageUrls() const { return images_; }
    // Gives the decoded pictures and lays out again (worker thread).
    void setImages(std::map<std::string, BitmapDataPtr> images);
    bool hasImage(const std::string& url) const { return bitmaps_.count(url) > 0; }

    int contentHeight() const;
    // Names what draw() draws: new for every page, and after each change of this page (its
    // layout with pictures, the states a tap passes through). Renderers keep the picture
    // while it stays the same.
    std::uint64_t drawVersion() const { return drawVersion_.load(); }

    // Draws with the page's top-left at the viewport's, clipped to it (main thread).
    void draw(Renderer& r, const Rect& viewport) const;
    // The resolved address of the link at a point local to the page, "" when none.
    std::string linkAt(int x, int y);

    // Decodes a PNG, JPEG, GIF or WebP reply; null when it is not one or when its header
    // claims a side over kMaxImageSide (then nothing is decoded).
    static BitmapDataPtr decodeImage(const std::string& bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> images_;
    std::map<std::string, BitmapDataPtr> bitmaps_;
    std::atomic<std::uint64_t> drawVersion_;
    bool tooDeep_ = false;
};

}  // namespace pf
