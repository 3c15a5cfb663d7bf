#include <cerrno>
#include <string>

#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/capped_read.hpp"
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
            std::string text, error;
            const CappedRead got = readFileAtMost(file, kMaxPackageTextBytes, text);
            switch (got.status) {
                case CappedRead::Status::OpenFailed:
                    error = got.error == ENOENT || got.error == ENOTDIR ? "not found: " : "cannot read: ";
                    error += relativePath;
                    break;
                case CappedRead::Status::NotRegular:
                    error = "not found: " + relativePath;
                    break;
                case CappedRead::Status::TooLarge:
                    error = "too large: " + std::to_string(got.tooLargeSize) + " bytes, at most " +
                            std::to_string(kMaxPackageTextBytes);
                    break;
                case CappedRead::Status::ReadFailed:
                    error = "cannot read: " + relativePath;
                    break;
                case CappedRead::Status::Ok:
                    break;
            }
            const bool ok = got.status == CappedRead::Status::Ok;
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
