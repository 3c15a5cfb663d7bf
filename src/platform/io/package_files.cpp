#include <cstdint>
#include <fstream>
#include <string>

#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/storage.hpp"
#include "platform/io/worker.hpp"

namespace pf {
namespace {

// A relative path that stays inside the root: no absolute path, no ".." part.
bool insideRoot(const std::filesystem::path& rel) {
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
            const auto tooLarge = [&](std::uintmax_t n) {
                error = "too large: " + std::to_string(n) + " bytes, at most " + std::to_string(kMaxPackageTextBytes);
            };
            if (!std::filesystem::is_regular_file(file, ec)) {
                error = "not found: " + relativePath;
            } else if (const std::uintmax_t n = std::filesystem::file_size(file, ec); !ec && n > kMaxPackageTextBytes) {
                tooLarge(n);
            } else {
                // One byte more than the size is asked for; a file that grew meanwhile is read
                // on, but never more than one byte past the limit.
                std::ifstream in(file, std::ios::binary);
                std::size_t got = 0;
                const auto readTo = [&](std::size_t want) {
                    text.resize(want);
                    in.read(text.data() + got, static_cast<std::streamsize>(want - got));
                    got += static_cast<std::size_t>(in.gcount());
                    return got == want;
                };
                if (readTo(static_cast<std::size_t>(ec ? kMaxPackageTextBytes : n) + 1) && got <= kMaxPackageTextBytes)
                    readTo(kMaxPackageTextBytes + 1);
                text.resize(got);
                if (in.bad()) {
                    error = "cannot read: " + relativePath;
                } else if (text.size() > kMaxPackageTextBytes) {
                    tooLarge(text.size());
                } else {
                    ok = true;
                }
                if (!ok) std::string().swap(text);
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
    Worker worker_;
};

}  // namespace

std::unique_ptr<PackageFiles> makeFolderPackageFiles(std::filesystem::path root, MainQueue& queue) {
    return std::make_unique<FolderPackageFiles>(std::move(root), queue);
}

}  // namespace pf
