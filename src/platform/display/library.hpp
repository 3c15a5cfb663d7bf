#pragma once
// The asset library: class names from assets/library/*.json (placeholder clips, sprites,
// shapes, bitmaps), created by name. C++ classes can stand for library classes. Format:
// docs/assets.md.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/display/display.hpp"

namespace pf {

// What a "text" child of a library class asks the text module to build.
struct TextFieldDef {
    std::string name;
    double width = 100, height = 20;
    double fontSize = 20;
    std::uint32_t color = 0x000000;
    std::string text;
    std::string html;  // markup, in place of the text when given
    bool bold = false;
    bool multiline = false;
    bool wordWrap = false;
    std::string align = "left";  // left | center | right
};
using TextFieldFactory = std::function<DisplayObjectPtr(const TextFieldDef&)>;

// The placeholder look of library classes: a filled rectangle with a centred caption.
class Placeholder : public Shape {
public:
    std::string caption;
    std::uint32_t captionColor = 0x000000;
    double captionPx = 0;  // the caption's own size; 0: as its rectangle gives it
    void draw(Renderer& r) const override;
};

class Library {
public:
    using Factory = std::function<DisplayObjectPtr()>;

    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Reads every *.json in the folder (in name order). A broken file or entry is traced and
    // skipped; the rest still load. Returns the number of classes now known.
    std::size_t load(const std::filesystem::path& folder);
    // The same in two halves, so the reading overlaps other start-up work: the files are
    // read and parsed on threads of their own, then added (and traced) in name order.
    struct ParsedFile;
    struct Loading {
        Loading();
        ~Loading();
        Loading(Loading&&) noexcept;
        Loading& operator=(Loading&&) noexcept;
        std::vector<std::future<std::vector<std::pair<std::size_t, ParsedFile>>>> parts;
        std::size_t count = 0;
        std::string folderError;
    };
    static Loading startLoading(const std::filesystem::path& folder);
    std::size_t finishLoading(Loading&& loading);
    // Adds the classes of one JSON text; `origin` names it in trace lines. False when the
    // text is no JSON object at all.
    bool loadText(const std::string& jsonText, const std::string& origin);

    bool has(const std::string& className) const;
    // Classes that a later file (or text) defined again, each as "origin: class \"Name\"".
    // Only one definition can win, so the package treats any of these as a fault.
    const std::vector<std::string>& definedAgain() const { return definedAgain_; }

    // A new instance of a library class (or of a class bound in code only).
    // Throws std::runtime_error naming the class when it is unknown.
    DisplayObjectPtr create(const std::string& className) const;
    template <class T> std::shared_ptr<T> createAs(const std::string& className) const {
        auto p = std::dynamic_pointer_cast<T>(create(className));
        if (!p) throw std::runtime_error("library class \"" + className + "\" is not of the asked type");
        return p;
    }
    // The pixels of a bitmap class, shared by every caller while any holds them (then dropped,
    // and made again on the next call). Throws like create().
    BitmapDataPtr bitmapData(const std::string& className) const;

    // The factory builds the object for that class name; the library then fills in the
    // class's timeline and children (when it has an entry).
    void bindClass(const std::string& className, Factory factory);
    template <class T> void bindClass(const std::string& className) {
        bindClass(className, [] { return std::make_shared<T>(); });
    }
    void setTextFieldFactory(TextFieldFactory factory);

    struct Entry;  // parsed class definition (library.cpp)

private:
    static ParsedFile parse(const std::string& text, const std::string& origin);
    bool add(ParsedFile&& file);
    DisplayObjectPtr build(const std::string& className, int depth) const;
    DisplayObjectPtr buildEntry(const Entry& e, DisplayObjectPtr into, int depth) const;
    std::map<std::string, std::shared_ptr<Entry>> entries_;
    std::map<std::string, Factory> bound_;
    std::vector<std::string> definedAgain_;
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    TextFieldFactory textFactory_;
};

}  // namespace pf
