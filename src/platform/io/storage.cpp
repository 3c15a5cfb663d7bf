#include "platform/io/storage.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/main_queue.hpp"
#include "platform/core/trace.hpp"
#include "platform/io/capped_read.hpp"
#include "platform/io/worker.hpp"

namespace pf {
namespace {

// Nothing the game stores comes near this; a larger file is not ours.
constexpr std::int64_t kMaxReadBytes = 64 * 1024 * 1024;

std::string errnoText(int err) { return std::strerror(err); }

// Writes all of data; false with errno set on failure.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    // A write may accept only part of the data, so the loop goes on from where the last one
    // stopped. Being interrupted by a signal is not a failure and is simply retried.
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// A rename changes the folder, not the file, so the folder needs a sync of its own before the new
// name is sure to survive a power cut.
bool syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    ::close(fd);
    return ok;
}

class FolderStorageImpl final : public FolderStorage {
public:
    FolderStorageImpl(std::filesystem::path folder, MainQueue& queue)
        : folder_(std::move(folder)), queue_(queue) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) trace("storage: cannot create folder " + folder_.string() + ": " + ec.message());
    }

    // Queued jobs hold a pointer to this object, so they must finish first. The completions they
    // post capture only copies and may run after the storage is gone.
    ~FolderStorageImpl() override { worker_.waitIdle(); }

    const std::filesystem::path& folder() const override { return folder_; }

    bool exists(const std::string& name) const override {
        if (!checkName(name)) return false;
        struct stat st {};
        return ::stat(path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    ReadResult read(const std::string& name) const override {
        return readAtMost(name, static_cast<std::size_t>(kMaxReadBytes));
    }

    ReadResult readAtMost(const std::string& name, std::size_t maxBytes) const override {
        ReadResult r;
        if (!checkName(name)) {
            r.status = ReadStatus::OtherError;
            r.message = "refused file name";
            return r;
        }
        const CappedRead got =
            readFileAtMost(path(name), std::min(maxBytes, static_cast<std::size_t>(kMaxReadBytes)), r.bytes);
        const auto fail = [&](ReadStatus status, std::string message) {
            Bytes().swap(r.bytes);
            r.status = status;
            r.message = std::move(message);
            return r;
        };
        const auto errnoStatus = [](int err) { return err == EIO ? ReadStatus::IoError : ReadStatus::OtherError; };
        if (got.status == CappedRead::Status::OpenFailed)
            return fail(got.error == ENOENT ? ReadStatus::NotFound : errnoStatus(got.error), errnoText(got.error));
        if (failReads_) return fail(ReadStatus::IoError, "injected read error");
        switch (got.status) {
            case CappedRead::Status::NotRegular:
                return fail(ReadStatus::OtherError, "not a regular file");
            case CappedRead::Status::TooLarge:
                trace("storage: " + name + " is too large to read (" + std::to_string(got.tooLargeSize) + " bytes)");
                return fail(ReadStatus::OtherError, "file too large");
            case CappedRead::Status::ReadFailed:
                return fail(errnoStatus(got.error), errnoText(got.error));
            case CappedRead::Status::OpenFailed:
            case CappedRead::Status::Ok:
                break;
        }
        // Shrunk under us: the content is cut short.
        if (r.bytes.size() < got.sizeWhenOpened) return fail(ReadStatus::EndOfFile, "end of file");
        r.status = ReadStatus::Ok;
        return r;
    }

    std::optional<std::int64_t> modificationTime(const std::string& name) const override {
        if (!checkName(name)) return std::nullopt;
        struct stat st {};
        if (::stat(path(name).c_str(), &st) != 0) return std::nullopt;
        // Milliseconds since the epoch, with the finer part cut off: 5 s and 250,900,000 ns give
        // 5250.
        return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    }

    void writeAsync(const std::string& name, Bytes bytes, std::function<void(WriteStatus)> done) override {
        if (!checkName(name)) {
            // Still completes later, so callers see one code path.
            queue_.post([done = std::move(done)] {
                if (done) done(WriteStatus::IoError);
            });
            return;
        }
        // Held through a shared pointer, so copying the job does not copy the file's content.
        auto data = std::make_shared<Bytes>(std::move(bytes));
        worker_.submit([this, name, data, done = std::move(done)]() mutable {
            std::string error;
            WriteStatus s = replace(name, *data, error);
            // Posted because tracing and the callback belong on the main thread. A status of Ok
            // with a non-empty error means the file was replaced but the folder sync failed.
            queue_.post([name, s, error, done = std::move(done)] {
                if (s != WriteStatus::Ok) trace("storage: write of " + name + " failed: " + error);
                else if (!error.empty()) trace("storage: " + name + " written, but " + error);
                if (done) done(s);
            });
        });
    }

    WriteStatus writeNow(const std::string& name, const Bytes& bytes) override {
        if (!checkName(name)) return WriteStatus::IoError;
        // Queued writes carry older data; they must not land after this one.
        worker_.waitIdle();
        std::string error;
        WriteStatus s = replace(name, bytes, error);
        if (s != WriteStatus::Ok) trace("storage: write of " + name + " failed: " + error);
        else if (!error.empty()) trace("storage: " + name + " written, but " + error);
        return s;
    }

    // Waits for the files, not for the callbacks: those are posted to the main queue and may still
    // be pending when this returns.
    void waitForWrites() override { worker_.waitIdle(); }

    void setFailWrites(bool fail) override { failWrites_ = fail; }
    void setFailReads(bool fail) override { failReads_ = fail; }
    void crashNextWriteAfter(std::size_t keepBytes) override {
        // Locked because the worker may be taking the value in replace at the same moment.
        std::lock_guard lock(crashMutex_);
        crashAfter_ = keepBytes;
    }

    bool setModificationTime(const std::string& name, std::int64_t ms) override {
        if (!checkName(name)) return false;
        struct timespec times[2];
        times[0].tv_sec = 0;
        // Leaves the access time as it is.
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(ms / 1000);
        times[1].tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
        // Division rounds toward zero, so times before 1970 can give a negative remainder, which
        // utimensat does not accept. For -1 ms the parts are 0 s and -1,000,000 ns, which become
        // -1 s and 999,000,000 ns.
        if (times[1].tv_nsec < 0) {
            times[1].tv_sec -= 1;
            times[1].tv_nsec += 1'000'000'000;
        }
        return ::utimensat(AT_FDCWD, path(name).c_str(), times, 0) == 0;
    }

private:
    std::filesystem::path path(const std::string& name) const { return folder_ / name; }

    static bool checkName(const std::string& name) {
        if (isPlainFileName(name)) return true;
        trace("storage: refused file name \"" + name + "\"");
        return false;
    }

    // Temporary file, sync, rename over the target, sync the folder. Runs on any thread.
    WriteStatus replace(const std::string& name, const Bytes& bytes, std::string& error) {
        if (failWrites_) {
            error = "injected write error";
            return WriteStatus::IoError;
        }
        std::optional<std::size_t> crashAt;
        {
            std::lock_guard lock(crashMutex_);
            // Takes the request and clears it in one step, so it affects a single write. A write
            // stopped by failWrites_ above returns earlier and leaves the request for the next
            // one.
            crashAt.swap(crashAfter_);
        }
        const auto tmp = path(name + ".tmp");
        // O_TRUNC discards whatever an earlier stopped write left under the temporary name.
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errnoText(errno);
            return WriteStatus::IoError;
        }
        // Capped at the real size: a request to stop after 10 bytes of a 4-byte file writes 4 and
        // still reports failure.
        std::size_t count = crashAt ? std::min(*crashAt, bytes.size()) : bytes.size();
        bool ok = writeAll(fd, bytes.data(), count);
        if (ok && crashAt) {
            ::close(fd);
            error = "write stopped after " + std::to_string(count) + " bytes";
            return WriteStatus::IoError;  // the old file is untouched; the temporary is left behind
        }
        // The content must be on disk before the rename, or a power cut could leave the target
        // name on missing data.
        ok = ok && ::fsync(fd) == 0;
        // The text is taken before close and unlink, either of which may overwrite errno.
        if (!ok) error = errnoText(errno);
        // A close error fails the write too, but it does not replace the message of an earlier
        // failure.
        if (::close(fd) != 0 && ok) {
            ok = false;
            error = errnoText(errno);
        }
        if (!ok) {
            ::unlink(tmp.c_str());
            return WriteStatus::IoError;
        }
        if (::rename(tmp.c_str(), path(name).c_str()) != 0) {
            error = errnoText(errno);
            ::unlink(tmp.c_str());
            return WriteStatus::IoError;
        }
        // The rename happened; only its durability across a power cut is in doubt. Reported
        // by the caller on the main thread (trace sinks are not for worker threads).
        if (!syncFolder(folder_)) error = "cannot sync the folder";
        return WriteStatus::Ok;
    }

    std::filesystem::path folder_;
    MainQueue& queue_;
    // Atomic because the switches may be flipped on one thread while a write reads them on the
    // worker.
    std::atomic<bool> failWrites_{false};
    std::atomic<bool> failReads_{false};
    std::mutex crashMutex_;
    std::optional<std::size_t> crashAfter_;
    // Last: joined before the members its jobs use go away. Saves come every few frames;
    // handing one over must not cost the frame a wake-up call.
    Worker worker_{Worker::Handoff::Poll};
};

}  // namespace

// Accepts a single path component only. Two dots in a row are refused anywhere, so "a..b" fails as
// well, while a leading dot as in ".cfg" passes.
bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == ".") return false;
    // The explicit length of 3 keeps the zero byte in the set; without it the string would end at
    // the backslash and names with an embedded zero would pass, then be cut short by the system
    // calls.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
    return name.find("..") == std::string::npos;
}

std::unique_ptr<FolderStorage> makeFolderStorage(std::filesystem::path folder, MainQueue& queue) {
    return std::make_unique<FolderStorageImpl>(std::move(folder), queue);
}

// Tries XDG_DATA_HOME, then HOME, then the working directory. An unset or empty variable is passed
// over, and so is a relative XDG_DATA_HOME, which would otherwise make the folder depend on where
// the program was started. The folder is only named here; the storage constructor creates it.
std::filesystem::path defaultStorageFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "velmora";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "velmora";
    return std::filesystem::current_path() / "velmora-data";
}

}  // namespace pf
