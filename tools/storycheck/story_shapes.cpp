#include "storycheck/story_shapes.hpp"

namespace storycheck {
namespace {

using Kind = json::value_t;

class Shaper {
public:
    Shaper(Checker& c, const std::string& file) : c_(c), root_(file + ": ") {}

    // Makes `v` of `kind`, with a fault at `where` when it was of another; a null stays
    // where `nullOk` (holes of arrays read as nothing). True when `v` is of `kind` now.
    bool want(json& v, Kind kind, const std::string& where, bool nullOk = false) {
        if (v.type() == kind) return true;
        if (nullOk && v.is_null()) return false;
        c_.fault(root_ + where, kind == Kind::array ? "is not an array" : "is not an object");
        v = json(kind);
        return true;
    }
    // The key, when present, made of `kind`; null when absent.
    json* key(json& obj, const char* name, Kind kind, const std::string& where) {
        if (!obj.is_object()) return nullptr;
        auto it = obj.find(name);
        if (it == obj.end()) return nullptr;
        want(*it, kind, where + name);
        return &*it;
    }
    // An array (when present) whose entries are arrays (or holes).
    json* arrayOfArrays(json& obj, const char* name, const std::string& where) {
        json* a = key(obj, name, Kind::array, where);
        if (a)
            for (size_t i = 0; i < a->size(); ++i) want((*a)[i], Kind::array, where + name + idx(i), true);
        return a;
    }
    static std::string idx(size_t i) { return "[" + std::to_string(i) + "]"; }

    void room(json& r, const std::string& at) {
        if (!want(r, Kind::object, at)) return;
        key(r, "Item", Kind::array, at + ".");
        key(r, "Chara", Kind::array, at + ".");
        arrayOfArrays(r, "Selects", at + ".");
    }

    void meeting(json& k) {
        if (!want(k, Kind::object, "Kaigi")) return;
        // The search of its plays starts at its opening list; a meeting with nothing at all
        // is told by the rules of its plays.
        if (!k.contains("Start")) {
            if (!k.empty()) c_.fault(root_ + "Kaigi", "no key \"Start\"");
            k["Start"] = json::array();
        }
        key(k, "Start", Kind::array, "Kaigi.");
        for (const char* name : {"Next", "VS", "GameOver"}) key(k, name, Kind::array, "Kaigi.");
        for (const char* name : {"Selects", "Item", "Chara"}) arrayOfArrays(k, name, "Kaigi.");
    }

    void chats(json& line) {
        for (size_t d = 0; d < line.size(); ++d) {
            json& day = line[d];
            if (!day.is_array() || day.empty()) continue;  // a day without chats: a rule of its own
            const std::string at = "Line" + idx(d) + "[0]";
            if (want(day[0], Kind::array, at))
                for (size_t s = 0; s < day[0].size(); ++s) want(day[0][s], Kind::array, at + idx(s), true);
        }
    }

private:
    Checker& c_;
    std::string root_;
};

}  // namespace

void checkShapes(Checker& c, const std::string& file, json& s) {
    Shaper sh(c, file);
    if (!s.is_object()) return;  // the whole file is a fault of its own
    if (auto k = s.find("Kaigi"); k != s.end()) sh.meeting(*k);
    sh.key(s, "NoEnter", Kind::array, "");
    if (file == "ItemList.txt") {
        sh.arrayOfArrays(s, "Detail", "");
        if (json* rooms = sh.arrayOfArrays(s, "Room", ""))
            for (size_t d = 0; d < rooms->size(); ++d)
                for (size_t r = 0; r < (*rooms)[d].size(); ++r)
                    sh.want((*rooms)[d][r], Kind::object, "Room" + Shaper::idx(d) + Shaper::idx(r));
        return;
    }
    if (file == "other.txt") sh.arrayOfArrays(s, "Itumen", "");
    if (json* rooms = sh.key(s, "Room", Kind::array, ""))
        for (size_t r = 0; r < rooms->size(); ++r) sh.room((*rooms)[r], "Room" + Shaper::idx(r));
    if (file != "OP.txt" && file.rfind("Day", 0) != 0) return;
    sh.key(s, "CharaInRoom", Kind::array, "");
    if (file == "OP.txt") return;
    if (json* line = sh.key(s, "Line", Kind::array, "")) sh.chats(*line);
}

}  // namespace storycheck
