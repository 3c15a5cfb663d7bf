#pragma once
// The app's storage folder, the per-app key-value store, package files and the byte
// serialisation of plain objects. Completions always arrive on the main thread, in a later tick.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace pf {

class MainQueue;

using Bytes = std::vector<std::uint8_t>;

enum class ReadStatus { Ok, NotFound, EndOfFile, IoError, OtherError };

struct ReadResult {
    ReadStatus status = ReadStatus::NotFound;
    Bytes bytes;
    std::string message;  // the system's error text when not Ok
};

enum class WriteStatus { Ok, IoError };

class Storage {
public:
    virtual ~Storage() = default;
    virtual bool exists(const std::string& name) const = 0;
    virtual ReadResult read(const std::string& name) const = 0;
    // As read, but a file of more than maxBytes is OtherError ("file too large"); the folder
    // storage says so without reading it.
    virtual ReadResult readAtMost(const std::string& name, std::size_t maxBytes) const {
        ReadResult r = read(name);
        if (r.status == ReadStatus::Ok && r.bytes.size() > maxBytes) {
            r = ReadResult{};
            r.status = ReadStatus::OtherError;
            r.message = "file too large";
        }
        return r;
    }
    // Milliseconds since 1970 of the last change; nullopt when absent.
    virtual std::optional<std::int64_t> modificationTime(const std::string& name) const = 0;
    // Replaces the file atomically (temporary file, flush, rename) off the main thread; the
    // completion runs on the main thread in a later tick.
    virtual void writeAsync(const std::string& name, Bytes bytes, std::function<void(WriteStatus)> done) = 0;
    // Synchronous replace, for the last write before the process ends.
    virtual WriteStatus writeNow(const std::string& name, const Bytes& bytes) = 0;
    // Waits for every write under way (exit and suspend must not lose a save).
    virtual void waitForWrites() = 0;
};

// Files in a folder on disk. Names are single file names; anything with a path separator
// or ".." is refused. A replace writes "<name>.tmp", syncs it and renames it over the file,
// so a crash at any point leaves either the old or the new content, never a mix.
class FolderStorage : public Storage {
public:
    virtual const std::filesystem::path& folder() const = 0;

    // Test hooks. While set, every write (async or now) fails with IoError and leaves the
    // file as it was.
    virtual void setFailWrites(bool fail) = 0;
    // While set, every read of a present file fails with IoError.
    virtual void setFailReads(bool fail) = 0;
    // The next write stops after keepBytes of the temporary file, as if the process died
    // there: the file keeps its old content and the write reports IoError.
    virtual void crashNextWriteAfter(std::size_t keepBytes) = 0;
    // Sets a present file's modification time; false when absent or refused.
    virtual bool setModificationTime(const std::string& name, std::int64_t msSince1970) = 0;
};

std::unique_ptr<FolderStorage> makeFolderStorage(std::filesystem::path folder, MainQueue& queue);

// True for a plain file name: not empty, no path separator or NUL, and no "..".
bool isPlainFileName(const std::string& name);

// The default storage folder of the app: $XDG_DATA_HOME/velmora or ~/.local/share/velmora.
std::filesystem::path defaultStorageFolder();

// A per-app key-value store opened by name.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual nlohmann::json get(const std::string& key) const = 0;  // null when absent
    virtual void set(const std::string& key, const nlohmann::json& value) = 0;
    virtual void flush() = 0;
};

class KeyValueStores {
public:
    virtual ~KeyValueStores() = default;
    // nullptr when the platform has no such store (the import of old data finds nothing).
    virtual KeyValueStore* open(const std::string& name) = 0;
};

std::unique_ptr<KeyValueStores> makeFolderKeyValueStores(std::filesystem::path folder);
std::unique_ptr<KeyValueStores> makeMemoryKeyValueStores();

// Text files of the app package (the script files), loaded off the main thread. A file
// larger than this is damage, not a script: it is refused without being read.
inline constexpr std::size_t kMaxPackageTextBytes = 4u * 1024u * 1024u;

class PackageFiles {
public:
    virtual ~PackageFiles() = default;
    // ok false with an error text when it cannot be read. Completion in a later tick.
    virtual void loadText(const std::string& relativePath,
                          std::function<void(bool ok, std::string text, std::string error)> done) = 0;
    // Blocks until every load given so far has posted its completion (headless runs use it
    // so that a load always completes in the next tick, however busy the machine is).
    virtual void waitIdle() {}
};

std::unique_ptr<PackageFiles> makeFolderPackageFiles(std::filesystem::path root, MainQueue& queue);

// What reading one stored value may build. A real save holds a few thousand values; more
// than this, or deeper nesting, is damage (and would take memory or stack without end).
inline constexpr int kMaxValueDepth = 512;
inline constexpr std::size_t kMaxDecodedValues = 100'000;

// Byte serialisation of plain objects and arrays (CBOR). decode reads one value from the
// start; trailing bytes or a cut value are errors, and so are values past the limits above
// (TooLarge for more values than kMaxDecodedValues, Corrupt for deeper nesting).
Bytes encodeValue(const nlohmann::json& v);
// The same bytes into out (replacing its content); room out already has is used first.
void encodeValue(const nlohmann::json& v, Bytes& out);
// Appends v's bytes after what out holds.
void appendValue(const nlohmann::json& v, Bytes& out);
// Pieces of an object's bytes, for a writer that keeps the members that did not change: an
// object is its head followed by its members in key order, each one its key and value. Each
// piece is appended to out.
void appendObjectHead(std::size_t members, Bytes& out);
void appendMember(const std::string& key, const nlohmann::json& v, Bytes& out);
// An array member's key and head, for a writer that keeps the elements' bytes too: the
// member is this followed by its elements' encodings in order.
void appendArrayMemberHead(const std::string& key, std::size_t elements, Bytes& out);
enum class DecodeStatus { Ok, EndOfFile, Corrupt, TooLarge };
DecodeStatus decodeValue(const Bytes& bytes, nlohmann::json& out);
// The same reading without building the value: the status decodeValue would give, and
// whether the value is an object.
DecodeStatus checkValue(const Bytes& bytes, bool& isObject);

}  // namespace pf
