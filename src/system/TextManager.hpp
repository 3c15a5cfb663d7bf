#pragma once
// Registry of the package's script files by name: queue a file, it loads in the background,
// and the game-data holder takes its text when every queued file has loaded.
#include <map>
#include <memory>
#include <string>

#include "system/TextLoader.hpp"

namespace pf {
class PackageFiles;
}

class TextManager {
public:
    // Files are read from this package, which outlives the registry.
    explicit TextManager(pf::PackageFiles& files);
    ~TextManager();

    // Queues "textfile/" + fileName, replacing an earlier entry of that name.
    void addFile(const std::string& fileName);
    // The normalised text; empty while loading and after clearAllText. Throws
    // std::out_of_range for a name never added.
    std::string getLoadText(const std::string& fileName) const;
    // Empties every text; entries and loaded flags stay.
    void clearAllText();
    // True when every file added so far has loaded.
    bool isAllLoaded() const;

    // A queued file could not be read and never will load: the app shows errorText() instead
    // of waiting behind the curtain forever.
    bool hasError() const;
    // The first failed file's message; empty when none failed.
    std::string errorText() const;

private:
    pf::PackageFiles* files_;
    std::map<std::string, std::unique_ptr<TextLoader>> loaders_;
};
