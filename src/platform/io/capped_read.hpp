#pragma once
// Reading a whole file from disk with a size bound, for the stores and loaders that must not
// take memory without end from a damaged or foreign file. Runs on any thread; traces nothing
// (each caller says what went wrong in its own words).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pf {

struct CappedRead {
    enum class Status { Ok, OpenFailed, NotRegular, TooLarge, ReadFailed };
    Status status = Status::OpenFailed;
    int error = 0;                     // errno, for OpenFailed and ReadFailed
    std::uint64_t sizeWhenOpened = 0;  // the size the file had as it was opened
    // For TooLarge: the size seen. A file that grew while read is read on, but never more
    // than one byte past the bound, so this is then at most maxBytes + 1.
    std::uint64_t tooLargeSize = 0;
};

// Reads a regular file whole into out when it holds at most maxBytes; a larger one is
// TooLarge, refused unread when its size already says so. Ok with fewer bytes than
// sizeWhenOpened means it shrank while read. Out holds nothing (and no memory) unless Ok.
CappedRead readFileAtMost(const std::filesystem::path& file, std::size_t maxBytes, std::string& out);
CappedRead readFileAtMost(const std::filesystem::path& file, std::size_t maxBytes, std::vector<std::uint8_t>& out);

}  // namespace pf
