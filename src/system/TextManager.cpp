/*
 * Keeps one TextLoader for each script file name. Callers add files, poll isAllLoaded and
 * hasError, then fetch the texts.
 */
#include "system/TextManager.hpp"

#include <stdexcept>


TextManager::TextManager(pf::PackageFiles& files) : files_(&files) {}

TextManager::~TextManager() = default;

void TextManager::addFile(const std::string& fileName) {
    // Replacing an entry destroys its old loader, so a load still running for it is dropped and
    // the new one starts from unloaded.
    loaders_[fileName] = std::make_unique<TextLoader>(fileName, "textfile/" + fileName, *files_);
}

std::string TextManager::getLoadText(const std::string& fileName) const {
    auto it = loaders_.find(fileName);
    if (it == loaders_.end()) throw std::out_of_range("TextManager: " + fileName + " was never added");
    return it->second->text();
}

void TextManager::clearAllText() {
    for (auto& [name, loader] : loaders_) loader->clearText();
}

bool TextManager::isAllLoaded() const {
    // With no files added this gives true, so queue the files before polling.
    for (const auto& [name, loader] : loaders_)
        if (loader->loaded() != 1) return false;
    return true;
}

bool TextManager::hasError() const {
    for (const auto& [name, loader] : loaders_)
        if (loader->failed()) return true;
    return false;
}

std::string TextManager::errorText() const {
    // The map is ordered by name, so the first failure is the first by file name, not by time.
    for (const auto& [name, loader] : loaders_)
        if (loader->failed()) return loader->errorText();
    return {};
}
