#include "system/MyFileObject.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "platform/backend/runtime.hpp"
#include "platform/core/clock.hpp"
#include "platform/core/trace.hpp"

namespace {

// Keys of an earlier version's key-value store that this version knows. The store cannot be
// listed, so the import copies these: the framework's keys and every key of the progress
// store, or an imported player would keep his settings and lose his whole game.
const char* const kOldStoreKeys[] = {
    "ini", "op", "ed", "review", "soundNg", "install", "lastAppData", "pushFlg",
    "isReset", "hadClear", "firstClear", "dayCount", "clearChapters", "clearScores",
    "itemArray", "itemArray2", "itemVersion", "isLineTutorial", "isAllItemTutorial",
    "dayEvent", "multiEvent", "lineEvent", "itumenLineEvent", "startingChapters",
    "isUnreadWhite", "isUnreadMem", "lastLineArray", "firstLines", "readTalk", "talkLog",
    "trueRoot", "trueItem", "badends", "ending",
    "phoneEnable", "ticket", "lastWatchingTime", "gameoverCollection"};

constexpr const char* kConvertedFlag = "oldSharedObjectDataConvertedFlg";
// Consecutive failed primary writes retried before waiting for the next flush.
constexpr int kMaxWriteRetries = 3;

// The same value down to its types and bits, so equal values encode to equal bytes (json's own
// == takes 1 and 1.0, or 0.0 and -0.0, as equal). Scalars are read in place: this walks the
// whole save after an untold flush, and must cost well under its encoding.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
    using J = nlohmann::json;
    const J::value_t t = a.type();
    if (t != b.type()) return false;
    switch (t) {
        case J::value_t::null:
            return true;
        case J::value_t::boolean:
            return *a.get_ptr<const J::boolean_t*>() == *b.get_ptr<const J::boolean_t*>();
        case J::value_t::number_integer:
            return *a.get_ptr<const J::number_integer_t*>() == *b.get_ptr<const J::number_integer_t*>();
        case J::value_t::number_unsigned:
            return *a.get_ptr<const J::number_unsigned_t*>() == *b.get_ptr<const J::number_unsigned_t*>();
        case J::value_t::number_float:
            return std::memcmp(a.get_ptr<const J::number_float_t*>(), b.get_ptr<const J::number_float_t*>(),
                               sizeof(J::number_float_t)) == 0;
        case J::value_t::string:
            return *a.get_ptr<const J::string_t*>() == *b.get_ptr<const J::string_t*>();
        case J::value_t::array: {
            const J::array_t& x = *a.get_ptr<const J::array_t*>();
            const J::array_t& y = *b.get_ptr<const J::array_t*>();
            const std::size_t n = x.size();
            if (n != y.size()) return false;
            const J* xs = x.data();
            const J* ys = y.data();
            for (std::size_t i = 0; i < n; ++i) {
                // Tables of small integers are most of a save: compared without the call.
                const J& u = xs[i];
                const J& v = ys[i];
                if (u.type() == J::value_t::number_integer && v.type() == J::value_t::number_integer) {
                    if (*u.get_ptr<const J::number_integer_t*>() != *v.get_ptr<const J::number_integer_t*>()) return false;
                } else if (!sameValue(u, v)) {
                    return false;
                }
            }
            return true;
        }
        case J::value_t::object: {
            const J::object_t& x = *a.get_ptr<const J::object_t*>();
            const J::object_t& y = *b.get_ptr<const J::object_t*>();
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (i->first != j->first || !sameValue(i->second, j->second)) return false;
            return true;
        }
        default:
            return a == b;
    }
}

struct Loaded {
    int status = MyFileObject::FILE_MISSING;
    nlohmann::json value = nlohmann::json::object();
};

// Reads one save file; the trace lines name the file by its tag. Without keep the value is
// only checked, not built: its status is all the choice needs from it.
Loaded readSaveFile(pf::Storage& storage, const std::string& file, const char* tag, bool primary, bool keep) {
    Loaded out;
    const std::string t = tag;
    if (!storage.exists(file)) {
        pf::trace(t + " NOT FOUND");
        return out;
    }
    pf::ReadResult r = storage.readAtMost(file, MyFileObject::MAX_FILE_BYTES);
    if (r.status == pf::ReadStatus::NotFound) {
        pf::trace(t + " NOT FOUND");
        return out;
    }
    out.status = MyFileObject::FILE_UNREADABLE;
    auto otherError = [&] {
        if (!primary) pf::trace(t + " その他 破損エラー");
    };
    auto decoded = [&](pf::DecodeStatus status, bool isObject) {
        switch (status) {
            case pf::DecodeStatus::Ok:
                if (isObject) {
                    out.status = MyFileObject::FILE_LOADED;
                } else {
                    pf::trace(t + " save file does not hold an object: ignored");
                    otherError();
                }
                break;
            case pf::DecodeStatus::EndOfFile:
                pf::trace(t + " End Of File");
                break;
            case pf::DecodeStatus::TooLarge:
                pf::trace(t + " save file holds more than " + std::to_string(pf::kMaxDecodedValues) +
                          " values: ignored");
                otherError();
                break;
            case pf::DecodeStatus::Corrupt:
                otherError();
                break;
        }
    };
    switch (r.status) {
        case pf::ReadStatus::EndOfFile:
            pf::trace(t + " End Of File");
            break;
        case pf::ReadStatus::IoError:
            pf::trace(t + " IOエラー");
            break;
        case pf::ReadStatus::OtherError:
            if (r.message == "file too large")
                pf::trace(t + " save file larger than " + std::to_string(MyFileObject::MAX_FILE_BYTES) +
                          " bytes: ignored");
            otherError();
            break;
        case pf::ReadStatus::Ok:
        case pf::ReadStatus::NotFound: {
            // Checked first: a damaged or hostile file is refused before anything is built.
            bool isObject = false;
            pf::DecodeStatus status = pf::checkValue(r.bytes, isObject);
            nlohmann::json v;
            if (keep && status == pf::DecodeStatus::Ok && isObject) {
                status = pf::decodeValue(r.bytes, v);
                isObject = v.is_object();
            }
            r.bytes = pf::Bytes();  // the bytes are not needed next to their value
            decoded(status, isObject);
            if (keep && out.status == MyFileObject::FILE_LOADED) out.value = std::move(v);
            break;
        }
    }
    pf::trace(t + " FILESTREAM CLOSE");
    return out;
}

// Arrays are rebuilt element by element; every other value is taken as read.
nlohmann::json copyValue(const nlohmann::json& v) {
    if (!v.is_array()) return v;
    nlohmann::json a = nlohmann::json::array();
    for (const auto& e : v) a.push_back(copyValue(e));
    return a;
}

void copyInto(nlohmann::json& into, const nlohmann::json& from) {
    for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = copyValue(it.value());
}

// As copyInto, for a value read from a file that is not needed afterwards: a moved array is
// the same new array, without a second copy of the whole save in memory.
void moveInto(nlohmann::json& into, nlohmann::json& from) {
    for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = std::move(it.value());
    from = nlohmann::json::object();
}

}  // namespace

MyFileObject::Registry::Registry(const Services& services) : services_(services) {}

MyFileObject::Registry::Registry(pf::Runtime& runtime)
    : services_{&runtime.storage(), &runtime.clock(), &runtime.keyValueStores(), true} {}

MyFileObject::Registry::~Registry() = default;

MyFileObject* MyFileObject::Registry::getLocal(const std::string& name) {
    auto it = objects_.find(name);
    if (it != objects_.end()) return it->second.get();
    if (!services_.storage || !services_.clock) {
        pf::trace("MyFileObject: no storage for \"" + name + "\"");
        return nullptr;
    }
    auto obj = std::make_unique<MyFileObject>(Token{}, name, services_);
    auto* raw = obj.get();
    objects_.emplace(name, std::move(obj));
    raw->open();
    return raw;
}

MyFileObject* MyFileObject::getLocal(const std::string& name, pf::Runtime& runtime) {
    return runtime.attached<Registry>().getLocal(name);
}

MyFileObject::MyFileObject(Token, std::string name, const Services& s)
    : name_(std::move(name)),
      storage_(s.storage),
      clock_(s.clock),
      kv_(s.keyValueStores),
      self_(std::make_shared<MyFileObject*>(this)) {
    pf::trace(std::string("MyFileObject ") + VERSION);
    frameEvents_ = s.enterFrame;
    if (s.enterFrame) {
        frame_.addEventListener(pf::ev::ENTER_FRAME, pf::ListenerKey{this, "play_loop"},
                                [this](pf::Event&) { play_loop(); });
        frame_.addEventListener(pf::ev::EXIT_FRAME, pf::ListenerKey{this, "endFrame"},
                                [this](pf::Event&) { endFrame(); });
    }
}

MyFileObject::~MyFileObject() {
    *self_ = nullptr;
    // The app ends inside a frame that asked for a write: it is made now, or it would be lost.
    if (frameWrite_ && storage_ &&
        storage_->writeNow(primaryFile(), pf::encodeValue(data)) != pf::WriteStatus::Ok)
        pf::trace("MyFileObject: writing " + primaryFile() + " failed");
}

void MyFileObject::open() {
    // Every file is read for its status, but a value is kept only while it may still be the
    // one used: at most two decoded files are held at once, whatever the files hold.
    Loaded prim = readSaveFile(*storage_, primaryFile(), "1st", true, true);
    const bool recovering = prim.status != FILE_LOADED;
    Loaded seco = readSaveFile(*storage_, secondFile(), "2nd", false, recovering);
    Loaded res1 = readSaveFile(*storage_, reserveFile(1), "RESERVE_1", false, recovering);
    if (res1.status == FILE_LOADED) seco.value = nlohmann::json::object();  // a backup wins over it
    Loaded res2 = readSaveFile(*storage_, reserveFile(2), "RESERVE_2", false, recovering);
    loadStatus_ = {prim.status, seco.status, res1.status, res2.status};

    Loaded* chosen = nullptr;
    const bool ok1 = res1.status == FILE_LOADED;
    const bool ok2 = res2.status == FILE_LOADED;
    if (ok1 && ok2) {
        auto t1 = storage_->modificationTime(reserveFile(1)).value_or(0);
        auto t2 = storage_->modificationTime(reserveFile(2)).value_or(0);
        if (t2 > t1) {
            chosen = &res2;
            backupTarget_ = 2;
        } else {
            chosen = &res1;
            backupTarget_ = 1;
        }
    } else if (ok1) {
        chosen = &res1;
        backupTarget_ = 1;
    } else if (ok2) {
        chosen = &res2;
        backupTarget_ = 2;
    } else if (seco.status == FILE_LOADED) {
        chosen = &seco;
        backupTarget_ = 2;
    } else {
        pf::trace("リザーブは両方破損している");
    }

    data = nlohmann::json::object();
    if (prim.status == FILE_LOADED) {
        moveInto(data, prim.value);
    } else if (chosen) {
        moveInto(data, chosen->value);
        statusText_ = "リザーブから復旧しました";
    } else {
        statusText_ = "データが存在しません";
    }

    importOldStore();
}

void MyFileObject::importOldStore() {
    if (readInt(data, kConvertedFlag) != 0) return;
    pf::KeyValueStore* old = kv_ ? kv_->open(name_) : nullptr;
    if (!old || asInt(old->get("install")) != 1) return;
    nlohmann::json imported = nlohmann::json::object();
    for (const char* key : kOldStoreKeys) {
        nlohmann::json v = old->get(key);
        if (!v.is_null()) imported[key] = std::move(v);
    }
    copyInto(data, imported);
    data[kConvertedFlag] = 1;
    flush();
}

// What was told is kept even after an untold change: the members it names need no comparing.
bool MyFileObject::flushKey(const std::string& key) {
    changedKeys_.insert(key);
    return requestWrite();
}

bool MyFileObject::flushAppended(const std::string& key, std::size_t dropped) {
    auto it = std::find_if(appended_.begin(), appended_.end(), [&](const auto& a) { return a.first == key; });
    if (it != appended_.end()) it->second += dropped;
    else appended_.emplace_back(key, dropped);
    return requestWrite();
}

bool MyFileObject::flush() {
    allChanged_ = true;
    return requestWrite();
}

bool MyFileObject::requestWrite() {
    if (phase_ != IDLE) {
        // A write this frame has not yet taken its data: it will carry this change too.
        if (!frameWrite_) queue_ = 1;
        return false;
    }
    phase_ = SAVING;
    frameWrite_ = true;
    armBackup();
    return true;
}

void MyFileObject::endFrame() {
    if (!frameWrite_) return;
    frameWrite_ = false;
    // One encoding of the data as the frame leaves it, however many flushes the frame made,
    // into a block of the last save's size, so it is not grown on the way.
    pf::Bytes bytes;
    bytes.reserve(last_.size() + last_.size() / 8 + 256);
    encodeData(bytes);
    storage_->writeAsync(primaryFile(), std::move(bytes), [self = self_](pf::WriteStatus st) {
        if (*self) (*self)->primaryWritten(st);
    });
}

void MyFileObject::Elements::drop(std::size_t count) {
    for (; count > 0; --count) {
        begin += sizes.front();
        sizes.pop_front();
    }
    // The dropped bytes are given back once they outweigh the live ones.
    if (begin > 4096 && begin * 2 > bytes.size()) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(begin));
        begin = 0;
    }
}

void MyFileObject::Elements::append(const nlohmann::json& element) {
    const std::size_t from = bytes.size();
    pf::appendValue(element, bytes);
    sizes.push_back(bytes.size() - from);
}

void MyFileObject::encodeData(pf::Bytes& out) {
    if (!data.is_object()) {
        members_.clear();
        appended_.clear();
        last_.clear();
        allChanged_ = true;
        pf::encodeValue(data, out);
        return;
    }
    const auto& members = data.get_ref<const nlohmann::json::object_t&>();
    out.clear();
    pf::appendObjectHead(members.size(), out);
    // Unchanged members waiting to be copied from last_ in one piece.
    std::size_t runFrom = 0, runSize = 0;
    auto copyRun = [&] {
        if (runSize == 0) return;
        const auto from = last_.begin() + static_cast<std::ptrdiff_t>(runFrom);
        out.insert(out.end(), from, from + static_cast<std::ptrdiff_t>(runSize));
        runSize = 0;
    };
    // What was told is marked on the kept members first, so the walk compares no more keys.
    auto kept = [this](std::string_view key) -> Member* {
        auto it = std::lower_bound(members_.begin(), members_.end(), key,
                                   [](const Member& m, std::string_view k) { return m.key < k; });
        return it != members_.end() && it->key == key ? &*it : nullptr;
    };
    for (const auto& key : changedKeys_)
        if (Member* m = kept(key)) m->told = true;
    for (const auto& [key, dropped] : appended_)
        if (Member* m = kept(key)) m->appended = &dropped;
    // Both in key order. A member added without a word is still written, and one that went
    // away without one is left out.
    std::size_t j = 0;
    for (const auto& [key, value] : members) {
        const auto here = members_.begin() + static_cast<std::ptrdiff_t>(j);
        auto gone = here;
        int order = 1;
        while (gone != members_.end() && (order = gone->key.compare(key)) < 0) ++gone;
        const bool known = gone != members_.end() && order == 0;
        if (gone != here) members_.erase(here, gone);
        if (!known) members_.emplace(members_.begin() + static_cast<std::ptrdiff_t>(j))->key = key;
        Member& m = members_[j++];
        bool stale = m.told || !known;
        const std::size_t* dropped = m.appended;
        if (!known)
            for (const auto& a : appended_)
                if (a.first == key) dropped = &a.second;
        m.told = false;
        m.appended = nullptr;
        if (!value.is_array()) {
            m.elements.reset();
        } else if (dropped && !m.elements) {
            m.elements = std::make_unique<Elements>();
            stale = true;
        }
        Elements* e = m.elements.get();
        if (!stale && e && dropped) {
            const auto& array = value.get_ref<const nlohmann::json::array_t&>();
            // A told change that does not fit what is kept is encoded whole.
            if (!m.value.is_array() || *dropped > e->sizes.size() || e->sizes.size() - *dropped > array.size()) {
                stale = true;
            } else {
                e->drop(*dropped);
                auto& keptArray = m.value.get_ref<nlohmann::json::array_t&>();
                keptArray.erase(keptArray.begin(), keptArray.begin() + static_cast<std::ptrdiff_t>(*dropped));
                keptArray.insert(keptArray.end(), array.begin() + static_cast<std::ptrdiff_t>(keptArray.size()), array.end());
            }
        }
        // After an untold change a member is written again only where it differs from what
        // its bytes were made of.
        if (!stale && allChanged_ && !sameValue(value, m.value)) stale = true;
        if (stale) m.value = value;
        if (e) {
            const auto& array = value.get_ref<const nlohmann::json::array_t&>();
            if (stale) {
                e->bytes.clear();
                e->begin = 0;
                e->sizes.clear();
            }
            if (stale || dropped) {
                for (std::size_t i = e->sizes.size(); i < array.size(); ++i) e->append(array[i]);
                copyRun();
                const std::size_t at = out.size();
                pf::appendArrayMemberHead(key, array.size(), out);
                out.insert(out.end(), e->bytes.begin() + static_cast<std::ptrdiff_t>(e->begin), e->bytes.end());
                m.at = at;
                m.size = out.size() - at;
                continue;
            }
        } else if (stale) {
            copyRun();
            const std::size_t at = out.size();
            pf::appendMember(key, value, out);
            m.at = at;
            m.size = out.size() - at;
            continue;
        }
        if (runSize == 0 || runFrom + runSize != m.at) {
            copyRun();
            runFrom = m.at;
        }
        m.at = out.size() + runSize;
        runSize += m.size;
    }
    copyRun();
    members_.resize(j);
    allChanged_ = false;
    changedKeys_.clear();
    appended_.clear();
#ifndef NDEBUG
    // Debug builds check that every change was told: anything else is a save that lags.
    pf::Bytes whole = pf::encodeValue(data);
    if (whole != out) {
        pf::trace("MyFileObject: a change to " + name_ + " was not told to its flush; written whole");
        out = std::move(whole);
        allChanged_ = true;
    }
#endif
    last_ = out;
}

void MyFileObject::armBackup() {
    if (backupStatus_ != IDLE) return;
    backupTarget_ = backupTarget_ == 1 ? 2 : 1;
    backupStatus_ = STANDBY;
    backupStart_ = clock_->nowMs();
}

void MyFileObject::primaryWritten(pf::WriteStatus status) {
    if (status == pf::WriteStatus::Ok) {
        phase_ = COMPLETE;
        failedWrites_ = 0;
        return;
    }
    phase_ = IDLE;
    pf::trace("MyFileObject: writing " + primaryFile() + " failed");
    // The caller was told the save started; try again with the data of the next frame rather
    // than leave it unwritten until some later flush that may never come.
    if (failedWrites_ < kMaxWriteRetries) {
        ++failedWrites_;
        queue_ = 1;
    }
}

void MyFileObject::flushNow() {
    // Let the write under way land first so it cannot replace what is written here.
    storage_->waitForWrites();
    queue_ = 0;
    // The write this frame asked for is the one made here.
    if (frameWrite_) {
        frameWrite_ = false;
        phase_ = COMPLETE;
    }
    // Like any flush, this one arms the backup of its quiet spell.
    armBackup();
    // Anything may have changed before it, told or not: the next write compares every member
    // with its kept bytes, or a keyed flush would write a member as it was before this one.
    markAllChanged();
    if (storage_->writeNow(primaryFile(), pf::encodeValue(data)) != pf::WriteStatus::Ok) {
        pf::trace("MyFileObject: writing " + primaryFile() + " failed");
        queue_ = 1;
    }
}

void MyFileObject::play_loop() {
    // Stepped by hand there is no frame end: a write asked for since the last step goes now.
    if (!frameEvents_) endFrame();
    if (phase_ == IDLE && queue_ != 0) {
        queue_ = 0;
        flush();
    }
    if (phase_ == COMPLETE) phase_ = IDLE;
    if (backupStatus_ == STANDBY && clock_->nowMs() - backupStart_ >= RESERVE_SPAN_SECOND * 1000.0) startBackup();
    if (backupStatus_ == COMPLETE) backupStatus_ = IDLE;
}

void MyFileObject::startBackup() {
    backupStatus_ = SAVING;
    storage_->writeAsync(reserveFile(backupTarget_), pf::encodeValue(data), [self = self_](pf::WriteStatus st) {
        if (*self) (*self)->backupWritten(st);
    });
}

void MyFileObject::backupWritten(pf::WriteStatus status) {
    if (status != pf::WriteStatus::Ok) pf::trace("MyFileObject: writing " + reserveFile(backupTarget_) + " failed");
    backupStatus_ = COMPLETE;
}
