#pragma once
// Loads one script file of the package in the background and normalises its text.
#include <memory>
#include <string>

namespace pf {
class PackageFiles;
}

class TextLoader {
public:
    // Starts the load of the package path at once.
    TextLoader(std::string fileName, const std::string& path, pf::PackageFiles& files);
    ~TextLoader();
    TextLoader(const TextLoader&) = delete;
    TextLoader& operator=(const TextLoader&) = delete;

    // Line breaks become carriage returns (CRLF first, then LF); the run of spaces, carriage
    // returns and line feeds at each end is cut. Tabs and other white space stay.
    static std::string normalize(std::string text);

    const std::string& fileName() const { return fileName_; }
    const std::string& text() const { return text_; }
    int loaded() const { return loaded_; }
    // The file could not be read: it will never load. errorText() tells why.
    bool failed() const { return failed_; }
    const std::string& errorText() const { return error_; }
    void clearText() { text_.clear(); }

private:
    void completed(bool ok, std::string text, std::string error);

    std::string fileName_;
    std::string path_;
    std::string text_;
    int loaded_ = 0;
    bool failed_ = false;
    std::string error_;
    // Cleared on destruction so that a completion arriving later is dropped.
    std::shared_ptr<TextLoader*> self_;
};
