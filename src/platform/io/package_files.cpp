/*
 * Loads text files from below a root folder without blocking the caller. The path is checked
 * first, the file is read on a worker, and the outcome is posted to the main queue, where failures
 * are traced and the callback runs. A refused path takes the same queue, so the callback does not
 * run inside loadText itself.
 */
#include <fstream>
#include <sstream>

#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "platform/io/worker.hpp"

namespace pf {
namespace {

// A relative path that stays inside the root: no absolute path, no ".." part.
bool insideRoot(const std::filesystem::path& rel) {
    // Parts are compared whole: "a/../b" is refused although it would resolve inside the root,
    // while a file called "..a" passes.
    if (rel.empty() || rel.is_absolute() || rel.has_root_name()) return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    return true;
}

class FolderPackageFiles final : public PackageFiles {
public:
    FolderPackageFiles(std::filesystem::path root, MainQueue& queue) : root_(std::move(root)), queue_(queue) {}

    void loadText(const std::string& relativePath,
                  std::function<void(bool, std::string, std::string)> done) override {
        std::filesystem::path rel(relativePath);
        if (!insideRoot(rel)) {
            queue_.post([relativePath, done = std::move(done)] {
                trace("package: refused path \"" + relativePath + "\"");
                if (done) done(false, {}, "refused path: " + relativePath);
            });
            return;
        }
        auto file = root_ / rel;
        worker_.submit([this, file, relativePath, done = std::move(done)]() mutable {
            bool ok = false;
            std::string text, error;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) {
                error = "not found: " + relativePath;
            } else {
                std::ifstream in(file, std::ios::binary);
                std::stringstream ss;
                ss << in.rdbuf();
                // A file that cannot be opened leaves the stream failed and ends here. An empty
                // file does not, and loads as an empty text with ok true.
                if (!in.good() && !in.eof()) {
                    error = "cannot read: " + relativePath;
                } else {
                    ok = true;
                    text = std::move(ss).str();
                }
            }
            queue_.post([ok, text = std::move(text), error = std::move(error), done = std::move(done)]() mutable {
                if (!ok) trace("package: " + error);
                if (done) done(ok, std::move(text), std::move(error));
            });
        });
    }

    void waitIdle() override { worker_.waitIdle(); }

private:
    std::filesystem::path root_;
    MainQueue& queue_;
    // Declared last so that it is destroyed first, while the queue reference its jobs use is still
    // there.
    Worker worker_;
};

}  // namespace

std::unique_ptr<PackageFiles> makeFolderPackageFiles(std::filesystem::path root, MainQueue& queue) {
    return std::make_unique<FolderPackageFiles>(std::move(root), queue);
}

}  // namespace pf
