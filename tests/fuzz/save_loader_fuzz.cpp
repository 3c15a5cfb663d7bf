// The save object's open over four arbitrary files (primary, second and both reserves) and
// their modification times: whatever they hold, the open ends with a plain object taken
// from the file the recovery rules choose, leaves every file as it was, and a flush of it
// opens again to the same data.
#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_target.hpp"
#include "platform/core/clock.hpp"
#include "platform/io/storage.hpp"
#include "system/MyFileObject.hpp"

namespace {

// Files in memory; a write lands at once and its completion waits for drain().
class MemoryStorage : public pf::Storage {
public:
    struct File {
        pf::Bytes bytes;
        std::int64_t mtime = 0;
    };
    std::map<std::string, File> files;
    std::vector<std::function<void()>> completions;
    std::int64_t now = 1'800'000'000'000;

    bool exists(const std::string& n) const override { return files.count(n) > 0; }
    pf::ReadResult read(const std::string& n) const override {
        pf::ReadResult r;
        auto it = files.find(n);
        if (it == files.end()) return r;
        r.status = it->second.bytes.empty() ? pf::ReadStatus::EndOfFile : pf::ReadStatus::Ok;
        r.bytes = it->second.bytes;
        return r;
    }
    std::optional<std::int64_t> modificationTime(const std::string& n) const override {
        auto it = files.find(n);
        if (it == files.end()) return std::nullopt;
        return it->second.mtime;
    }
    void writeAsync(const std::string& n, pf::Bytes b, std::function<void(pf::WriteStatus)> done) override {
        files[n] = File{std::move(b), ++now};
        completions.push_back([done = std::move(done)] { done(pf::WriteStatus::Ok); });
    }
    pf::WriteStatus writeNow(const std::string& n, const pf::Bytes& b) override {
        files[n] = File{b, ++now};
        return pf::WriteStatus::Ok;
    }
    void waitForWrites() override {}
    void drain() {
        auto c = std::move(completions);
        completions.clear();
        for (auto& f : c) f();
    }
};

std::optional<nlohmann::json> objectOf(const MemoryStorage& s, const std::string& name) {
    auto it = s.files.find(name);
    if (it == s.files.end() || it->second.bytes.size() > MyFileObject::MAX_FILE_BYTES) return std::nullopt;
    nlohmann::json v;
    if (pf::decodeValue(it->second.bytes, v) != pf::DecodeStatus::Ok || !v.is_object()) return std::nullopt;
    return v;
}

// Keys a session changes: plain values, tables of the progress store and the talk log.
const char* const kKeys[] = {"install", "op", "dayCount", "itemArray", "readTalk", "talkLog", "fuzzKey", "ini"};

// Values compare by their bytes: a stored NaN is the same NaN.
bool same(const nlohmann::json& a, const nlohmann::json& b) { return pf::encodeValue(a) == pf::encodeValue(b); }

}  // namespace

VELMORA_FUZZ_TARGET(save_loader) {
    vfuzz::quietTraces();
    vfuzz::Input in(data, size);
    // Which files exist, then the order of the two reserves' times.
    const std::uint8_t present = in.byte();
    const std::uint8_t times = in.byte();
    MemoryStorage storage;
    const char* names[] = {"vexa_prim", "vexa_seco", "vexa_reserve1", "vexa_reserve2"};
    for (int i = 0; i < 4; ++i) {
        std::string b = in.field();
        if (present & (1 << i)) {
            storage.files[names[i]] = {pf::Bytes(b.begin(), b.end()), 1000 + ((times >> (2 * i)) & 3)};
        }
    }
    const auto before = storage.files;

    pf::VirtualClock clock;
    auto kv = pf::makeMemoryKeyValueStores();
    MyFileObject::Services services{&storage, &clock, kv.get(), false};

    nlohmann::json opened;
    {
        MyFileObject::Registry registry(services);
        MyFileObject* so = registry.getLocal("vexa");
        VELMORA_FUZZ_CHECK(so != nullptr);
        VELMORA_FUZZ_CHECK(so->data.is_object());

        // The file the data must come from.
        auto prim = objectOf(storage, names[0]);
        auto seco = objectOf(storage, names[1]);
        auto res1 = objectOf(storage, names[2]);
        auto res2 = objectOf(storage, names[3]);
        std::optional<nlohmann::json> expected;
        if (prim) {
            expected = prim;
        } else if (res1 && res2) {
            expected = storage.files[names[3]].mtime > storage.files[names[2]].mtime ? res2 : res1;
        } else if (res1) {
            expected = res1;
        } else if (res2) {
            expected = res2;
        } else {
            expected = seco;
        }
        VELMORA_FUZZ_CHECK(same(so->data, expected.value_or(nlohmann::json::object())));
        // Opening reads; it writes nothing over what may be the only good copy.
        VELMORA_FUZZ_CHECK(storage.files.size() == before.size());
        for (const auto& [n, f] : before) VELMORA_FUZZ_CHECK(storage.files[n].bytes == f.bytes);

        opened = so->data;
        so->data["fuzzFlushed"] = 1;
        opened["fuzzFlushed"] = 1;
        so->flush();
        so->play_loop();
        storage.drain();
        so->play_loop();
    }
    {
        MyFileObject::Registry registry(services);
        MyFileObject* so = registry.getLocal("vexa");
        VELMORA_FUZZ_CHECK(so && same(so->data, opened));
    }
    if (in.empty()) return 0;

    // Then a session over those files: the old store imported (install = 1), changes written
    // by key, by appended log, whole, at exit, and the backup after its delay; the next open
    // finds the last data.
    const std::uint8_t flags = in.byte();
    if (flags & 1) {
        pf::KeyValueStore* old = kv->open("vexa");
        for (int n = in.byte() % 6; n > 0; --n) {
            const char* key = kKeys[in.byte() % std::size(kKeys)];
            const std::string b = in.field(4096);
            nlohmann::json v;
            if (pf::decodeValue(pf::Bytes(b.begin(), b.end()), v) != pf::DecodeStatus::Ok) v = b.size();
            old->set(key, std::move(v));
        }
        old->set("install", 1);  // the mark of an old store to import
    }
    nlohmann::json last;
    {
        MyFileObject::Registry registry(services);
        MyFileObject* so = registry.getLocal("vexa");
        VELMORA_FUZZ_CHECK(so && so->data.is_object());
        if (flags & 1) VELMORA_FUZZ_CHECK(so->data.contains("oldSharedObjectDataConvertedFlg"));
        for (int step = 0; step < 64 && !in.empty(); ++step) {
            const std::uint8_t op = in.byte();
            const char* key = kKeys[(op >> 3) % std::size(kKeys)];
            switch (op & 7) {
                case 0:
                    so->data[key] = in.u16();
                    so->flushKey(key);
                    break;
                case 1:
                    so->data.erase(key);
                    so->flushKey(key);
                    break;
                case 2: {
                    // A log: entries leave at its front and arrive at its end.
                    nlohmann::json& log = so->data["talkLog"];
                    if (!log.is_array()) {
                        log = nlohmann::json::array();
                        so->flushKey("talkLog");
                        break;
                    }
                    const std::size_t dropped = std::min<std::size_t>(in.byte() % 4, log.size());
                    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(dropped));
                    for (int n = in.byte() % 4; n > 0; --n) log.push_back(in.field(64));
                    so->flushAppended("talkLog", dropped);
                    break;
                }
                case 3:
                    so->flush();
                    break;
                case 4:
                    // The end of a frame (a runtime's frame source), or a step by hand.
                    if (op & 8) so->endFrame();
                    so->play_loop();
                    break;
                case 5:
                    storage.drain();
                    break;
                case 6:
                    clock.advance(1000.0 * in.byte());  // past the backup's delay now and then
                    so->play_loop();
                    break;
                case 7:
                    so->flushNow();
                    break;
            }
        }
        so->flushNow();
        storage.drain();
        last = so->data;
    }
    {
        MyFileObject::Registry registry(services);
        MyFileObject* so = registry.getLocal("vexa");
        VELMORA_FUZZ_CHECK(so && same(so->data, last));
    }
    // Every backup written is a whole save.
    for (const char* reserve : {names[2], names[3]})
        if (storage.files.count(reserve) && !(before.count(reserve) && before.at(reserve).bytes == storage.files[reserve].bytes))
            VELMORA_FUZZ_CHECK(objectOf(storage, reserve).has_value());
    return 0;
}
