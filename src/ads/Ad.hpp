#pragma once
// Stand-in for the web-view advert unit until the advert layer lands: it only remembers its
// page and size, and never shows or loads anything.
#include <string>

class Ad {
public:
    Ad(std::string page, int width, int height) : page(std::move(page)), width(width), height(height) {}
    virtual ~Ad() = default;

    std::string page;
    int width;
    int height;

    virtual void _chudan() {}
    virtual void _onActive() {}
    virtual void _stop() {}
};
