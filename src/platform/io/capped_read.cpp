#include "platform/io/capped_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace pf {
namespace {

template <class Buffer>
CappedRead readCapped(const std::filesystem::path& file, std::size_t maxBytes, Buffer& out) {
    CappedRead r;
    out.clear();
    // Non-blocking, so a FIFO at the path cannot hold the reader before the check below
    // refuses it; reads of a regular file ignore the flag.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        r.error = errno;
        return r;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.status = CappedRead::Status::ReadFailed;
        r.error = errno;
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = CappedRead::Status::NotRegular;
        return r;
    }
    r.sizeWhenOpened = static_cast<std::uint64_t>(st.st_size);
    if (r.sizeWhenOpened > maxBytes) {
        r.status = CappedRead::Status::TooLarge;
        r.tooLargeSize = r.sizeWhenOpened;
        return r;
    }
    // One byte more than the size is asked for, so a file that grew meanwhile is seen and
    // read on, up to one byte past the bound.
    maxBytes = std::min(maxBytes, std::numeric_limits<std::size_t>::max() - 1);
    std::size_t got = 0;
    const auto readTo = [&](std::size_t want) {  // true when all of want came
        out.resize(want);
        while (got < want && r.error == 0) {
            const ssize_t n = ::read(fd, out.data() + got, want - got);
            if (n > 0) got += static_cast<std::size_t>(n);
            else if (n == 0) break;
            else if (errno != EINTR) r.error = errno;
        }
        return got == want;
    };
    // A file that grew is read on in doubling steps, so a few bytes more do not make the
    // buffer as large as the bound.
    std::size_t want = static_cast<std::size_t>(r.sizeWhenOpened) + 1;
    const std::size_t last = maxBytes + 1;
    while (readTo(want) && got <= maxBytes)
        want = want >= last / 2 ? last : std::min(last, std::max<std::size_t>(want * 2, 4096));
    out.resize(got);
    if (r.error != 0) {
        r.status = CappedRead::Status::ReadFailed;
    } else if (got > maxBytes) {
        r.status = CappedRead::Status::TooLarge;
        r.tooLargeSize = got;
    } else {
        r.status = CappedRead::Status::Ok;
        return r;
    }
    Buffer().swap(out);
    return r;
}

}  // namespace

CappedRead readFileAtMost(const std::filesystem::path& file, std::size_t maxBytes, std::string& out) {
    return readCapped(file, maxBytes, out);
}

CappedRead readFileAtMost(const std::filesystem::path& file, std::size_t maxBytes, std::vector<std::uint8_t>& out) {
    return readCapped(file, maxBytes, out);
}

}  // namespace pf
