/*
 * Keeps named stores of JSON values, either in memory alone or as one file per store in a folder.
 * A factory creates a store on first open and owns it, handing out the same raw pointer for that
 * name from then on. A file store reads its whole file when constructed, answers get and set from
 * a map, and writes only on flush or, with unsaved changes, on destruction.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core/trace.hpp"
#include "platform/io/bounded_sax.hpp"
#include "platform/io/storage.hpp"

namespace pf {
namespace {

class MemoryStore final : public KeyValueStore {
public:
    nlohmann::json get(const std::string& key) const override {
        auto it = values_.find(key);
        // A missing key reads as JSON null, which callers cannot tell from a key that was set to
        // null.
        return it == values_.end() ? nlohmann::json() : it->second;
    }
    void set(const std::string& key, const nlohmann::json& value) override {
        values_[key] = value;
    }
    void flush() override {}

private:
    std::map<std::string, nlohmann::json> values_;
};

class MemoryStores final : public KeyValueStores {
public:
    KeyValueStore* open(const std::string& name) override {
        // Checked before the map is touched, so a refused name leaves no empty slot behind.
        if (!isPlainFileName(name)) {
            trace("keyvalue: refused store name \"" + name + "\"");
            return nullptr;
        }
        auto& slot = stores_[name];
        if (!slot) slot = std::make_unique<MemoryStore>();
        return slot.get();
    }

private:
    std::map<std::string, std::unique_ptr<MemoryStore>> stores_;
};

// One JSON object per store in "<name>.json", replaced atomically on flush.
class FileStore final : public KeyValueStore {
public:
    explicit FileStore(std::filesystem::path file) : file_(std::move(file)) { load(); }
    ~FileStore() override {
        if (dirty_) flush();
    }

    nlohmann::json get(const std::string& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? nlohmann::json() : it->second;
    }
    void set(const std::string& key, const nlohmann::json& value) override {
        values_[key] = value;
        dirty_ = true;
    }
    // Writes the whole map to a temporary file beside the target and renames it into place, so the
    // target holds either the old content or the new. An explicit call writes even when nothing
    // changed; only the destructor looks at dirty_.
    void flush() override {
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [k, v] : values_) o[k] = v;
        // Replace handling keeps texts that are not valid UTF-8 from throwing here.
        std::string text = o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        auto tmp = file_;
        tmp += ".tmp";
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool ok = fd >= 0;
        std::size_t done = 0;
        // One write may take only part of the text, so done advances by what was accepted, and an
        // interrupted call is repeated.
        while (ok && done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            else done += static_cast<std::size_t>(n);
        }
        // Synced before the rename, or a power cut could leave the final name on content that
        // never reached the disk.
        ok = ok && ::fsync(fd) == 0;
        if (fd >= 0 && ::close(fd) != 0) ok = false;
        ok = ok && ::rename(tmp.c_str(), file_.c_str()) == 0;
        if (!ok) {
            trace("keyvalue: cannot write " + file_.string() + ": " + std::strerror(errno));
            ::unlink(tmp.c_str());
            return;  // stays dirty, so a later flush tries again
        }
        dirty_ = false;
    }

private:
    void load() {
        std::ifstream in(file_, std::ios::binary);
        if (!in) return;  // a new store
        std::stringstream ss;
        ss << in.rdbuf();
        // Bounded as stored values are: copying a value recurses per level of nesting.
        nlohmann::json o;
        std::string why;
        {
            // The last argument turns off the parser's exceptions, so bad syntax comes back as a
            // false result.
            detail::BoundedDomSax sax(kMaxValueDepth, kMaxDecodedValues, o, false);
            bool ok = false;
            try {
                ok = nlohmann::json::sax_parse(ss.str(), &sax);
            } catch (const nlohmann::json::exception&) {
                ok = false;
            }
            if (sax.tooDeep()) why = " (nested deeper than " + std::to_string(kMaxValueDepth) + " levels)";
            else if (sax.tooMany()) why = " (more than " + std::to_string(kMaxDecodedValues) + " values)";
            // A failed parse can leave a partly built object in o, which would pass the check
            // below as a complete store.
            if (!ok) o = nlohmann::json();
        }
        // Also catches a file that parses but has something else at the top, such as [1].
        if (!o.is_object()) {
            // Keep the damaged file beside the store rather than overwrite it on the next flush.
            auto aside = file_;
            aside += ".bad";
            std::error_code ec;
            std::filesystem::rename(file_, aside, ec);
            trace("keyvalue: " + file_.filename().string() + " is damaged" + why + "; starting empty" +
                  (ec ? "" : " (kept as " + aside.filename().string() + ")"));
            return;
        }
        // dirty_ stays false, so a store that was only read is not rewritten on destruction.
        for (auto it = o.begin(); it != o.end(); ++it) values_[it.key()] = it.value();
    }

    std::filesystem::path file_;
    std::map<std::string, nlohmann::json> values_;
    bool dirty_ = false;
};

class FileStores final : public KeyValueStores {
public:
    explicit FileStores(std::filesystem::path folder) : folder_(std::move(folder)) {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (ec) trace("keyvalue: cannot create folder " + folder_.string() + ": " + ec.message());
    }
    KeyValueStore* open(const std::string& name) override {
        if (!isPlainFileName(name)) {
            trace("keyvalue: refused store name \"" + name + "\"");
            return nullptr;
        }
        auto& slot = stores_[name];
        // One FileStore per file: two would each hold their own map, and the later flush would
        // drop the other's changes.
        if (!slot) slot = std::make_unique<FileStore>(folder_ / (name + ".json"));
        return slot.get();
    }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::unique_ptr<FileStore>> stores_;
};

}  // namespace

std::unique_ptr<KeyValueStores> makeFolderKeyValueStores(std::filesystem::path folder) {
    return std::make_unique<FileStores>(std::move(folder));
}

std::unique_ptr<KeyValueStores> makeMemoryKeyValueStores() { return std::make_unique<MemoryStores>(); }

}  // namespace pf
