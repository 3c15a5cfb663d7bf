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
// or ".." is refused.
std::unique_ptr<Storage> makeFolderStorage(std::filesystem::path folder, MainQueue& queue);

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

// Text files of the app package, loaded off the main thread.
class PackageFiles {
public:
    virtual ~PackageFiles() = default;
    // ok false with an error text when it cannot be read. Completion in a later tick.
    virtual void loadText(const std::string& relativePath,
                          std::function<void(bool ok, std::string text, std::string error)> done) = 0;
};

std::unique_ptr<PackageFiles> makeFolderPackageFiles(std::filesystem::path root, MainQueue& queue);

// Byte serialisation of plain objects and arrays (CBOR). decode reads one value from the
// start; trailing bytes or a cut value are errors.
Bytes encodeValue(const nlohmann::json& v);
enum class DecodeStatus { Ok, EndOfFile, Corrupt };
DecodeStatus decodeValue(const Bytes& bytes, nlohmann::json& out);

}  // namespace pf
