// The script loader and the value readers over arbitrary bytes: the bytes are loaded as one
// or every script file through the script registry from a package, normalised, parsed into
// the game-data holder, and then every value the scripts hold is read the ways the game
// reads them.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/fuzz_target.hpp"
#include "platform/io/storage.hpp"
#include "scenario/Pro.hpp"
#include "scenario/ScriptValue.hpp"
#include "system/TextLoader.hpp"
#include "system/TextManager.hpp"

namespace {

using Json = ScriptValue::Json;

// Reads each value as the engine reads records and lists; bounded by depth and count.
void readAll(const Json& v, int counter, int depth, int& budget) {
    if (depth > 16 || --budget < 0) return;
    (void)ScriptValue::text(v);
    (void)ScriptValue::integer(v);
    (void)ScriptValue::truth(v);
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        (void)ScriptValue::leadingInt(s);
        (void)ScriptValue::splitArgs(s);
        (void)ScriptValue::chooseByThresholds(s, counter);
    }
    if (v.is_array()) {
        TalkList list(&v);
        for (std::size_t i = 0; i < list.size() && budget > 0; ++i) {
            TalkRecord r = list.at(i);
            (void)r.isRecord();
            (void)r.id();
            (void)r.isKind("5");
            (void)r.name();
            (void)r.body();
            (void)r.bodyInt();
            (void)r.next();
            for (std::size_t k = 0; k < r.otherCount() && k < 8; ++k)
                if (const Json* o = r.other(k)) readAll(*o, counter, depth + 1, budget);
            if (r.isSelector()) {
                TalkList::Branch b = list.select(i, counter);
                if (b.list) readAll(*b.list, counter, depth + 1, budget);
            }
        }
    }
    if (v.is_structured())
        for (const auto& e : v) readAll(e, counter, depth + 1, budget);
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) {
            (void)ScriptValue::text(v, it.key());
            (void)ScriptValue::integer(v, it.key());
            (void)ScriptValue::truth(v, it.key());
        }
}

const char* const kFiles[] = {"ItemList.txt", "OP.txt",   "other.txt", "Day1.txt", "Day2.txt",
                              "Day3.txt",     "Day4.txt", "Day5.txt",  "Day6.txt", "Day7.txt"};


// The package: the fuzzer's bytes as the chosen file (or every file), "{}" as the others;
// each load completes at once.
class BytesPackage final : public pf::PackageFiles {
public:
    BytesPackage(std::string bytes, std::string chosen, bool everyFile)
        : bytes_(std::move(bytes)), chosen_("textfile/" + std::move(chosen)), every_(everyFile) {}
    void loadText(const std::string& path, std::function<void(bool, std::string, std::string)> done) override {
        done(true, every_ || path == chosen_ ? bytes_ : "{}", {});
    }

private:
    std::string bytes_, chosen_;
    bool every_;
};

}  // namespace

VELMORA_FUZZ_TARGET(script_loader) {
    vfuzz::quietTraces();
    vfuzz::Input in(data, size);
    const std::uint8_t which = in.byte();
    const int counter = static_cast<std::int8_t>(in.byte());
    const std::string raw = in.rest();
    const std::string text = TextLoader::normalize(raw);
    // Normalising twice changes nothing.
    VELMORA_FUZZ_CHECK(TextLoader::normalize(text) == text);

    const std::string chosen = kFiles[which % 10];
    const bool everyFile = which & 0x80;
    // The road of the game: the registry queues the files, the package loads them, and the
    // holder takes the texts from the registry, which drops them after the last parse.
    BytesPackage package(raw, chosen, everyFile);
    TextManager texts(package);
    for (const char* f : kFiles) texts.addFile(f);
    VELMORA_FUZZ_CHECK(texts.isAllLoaded() == (raw.size() <= pf::kMaxPackageTextBytes));
    VELMORA_FUZZ_CHECK(texts.hasError() != texts.isAllLoaded());
    if (texts.isAllLoaded()) VELMORA_FUZZ_CHECK(texts.getLoadText(chosen) == text);
    Pro pro(Pro::TextSource::of(texts));
    pro.setText1();
    pro.setText2();
    VELMORA_FUZZ_CHECK(pro.loadedFile);
    VELMORA_FUZZ_CHECK(texts.getLoadText(chosen).empty());

    int budget = 20000;
    for (const Json* v : {&pro.itemDetail, &pro.itemInRoom, &pro.profileObject, &pro.itumenObject, &pro.saveObject,
                          &pro.interAdObject, &pro.gameoverObject, &pro.clearObject})
        readAll(*v, counter, 0, budget);
    for (int day = 0; day <= 7; ++day) {
        VELMORA_FUZZ_CHECK(pro.dayScript(day).is_object());
        readAll(pro.dayScript(day), counter, 0, budget);
        for (int room = -1; room < 20; ++room) (void)pro.charaInRoom(day, room, counter);
    }
    return 0;
}
