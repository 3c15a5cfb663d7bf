// The layers, checked from the sources: every quoted include of a folder of src/ names a layer
// its own layer may use, only the composition root (src/system/Main*.cpp and src/app) names
// any, and no other unit reaches the root's headers through a header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What each layer may name (itself included). platform <- system <- scenario <- story / meeting;
// ads and ane beside, on the platform and the system's interfaces; the app server on the platform.
const std::map<std::string, std::set<std::string>>& allowed() {
    static const std::map<std::string, std::set<std::string>> table = {
        {"platform", {"platform"}},
        {"system", {"platform", "system"}},
        {"scenario", {"platform", "system", "scenario"}},
        {"story", {"platform", "system", "scenario", "story"}},
        {"meeting", {"platform", "system", "scenario", "meeting"}},
        {"ads", {"platform", "system", "ads", "ane"}},
        {"ane", {"platform", "system", "ane"}},
        {"server", {"platform", "server"}},
    };
    return table;
}

bool startsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool endsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}
// Paths relative to src/.
bool isRootUnit(const std::string& rel) {
    return startsWith(rel, "app/") || (startsWith(rel, "system/Main") && !endsWith(rel, ".hpp"));
}
bool isRootHeader(const std::string& rel) { return startsWith(rel, "system/Main") && endsWith(rel, ".hpp"); }
std::string layerOf(const std::string& rel) { return rel.substr(0, rel.find('/')); }

struct Source {
    std::vector<std::string> includes;  // as written
    std::vector<std::string> resolved;  // the files of src/ they name (relative to src/)
};

struct Report {
    std::size_t files = 0, includes = 0;
    std::vector<std::string> faults;
};

Report check(const fs::path& tree) {
    const fs::path src = tree / "src";
    std::map<std::string, Source> sources;
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp" && ext != ".h") continue;
        const std::string rel = fs::relative(entry.path(), src).generic_string();
        Source& s = sources[rel];
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, include)) continue;
            const std::string name = m[1];
            s.includes.push_back(name);
            const fs::path near = entry.path().parent_path() / name;
            if (fs::is_regular_file(src / name)) s.resolved.push_back(name);
            else if (fs::is_regular_file(near)) s.resolved.push_back(fs::relative(near, src).generic_string());
        }
    }

    Report r;
    r.files = sources.size();
    for (const auto& [rel, s] : sources) {
        r.includes += s.includes.size();
        if (isRootUnit(rel)) continue;
        const std::string layer = layerOf(rel);
        auto rule = allowed().find(layer);
        if (rule == allowed().end()) {
            r.faults.push_back(rel + ": folder \"" + layer + "\" is no layer");
            continue;
        }
        for (const std::string& name : s.includes) {
            const auto slash = name.find('/');
            if (slash == std::string::npos || !fs::is_directory(src / name.substr(0, slash))) continue;
            const std::string to = name.substr(0, slash);
            if (!rule->second.count(to)) r.faults.push_back(rel + ": \"" + name + "\": " + layer + " may not name " + to);
            else if (isRootHeader(name) && !isRootHeader(rel))
                r.faults.push_back(rel + ": \"" + name + "\": only the root names the root");
        }
    }
    // Every unit outside the root, through the headers it includes.
    for (const auto& [rel, s] : sources) {
        if (isRootUnit(rel) || endsWith(rel, ".hpp") || endsWith(rel, ".h")) continue;
        std::map<std::string, std::string> from;  // header -> what included it
        std::vector<std::string> todo = {rel};
        from[rel] = "";
        while (!todo.empty()) {
            const std::string at = todo.back();
            todo.pop_back();
            auto found = sources.find(at);
            if (found == sources.end()) continue;
            for (const std::string& next : found->second.resolved) {
                if (from.count(next)) continue;
                from[next] = at;
                if (isRootHeader(next)) {
                    std::string chain = next;
                    for (std::string k = at; !k.empty(); k = from[k]) chain = k + " -> " + chain;
                    r.faults.push_back(rel + " reaches the root: " + chain);
                    continue;
                }
                todo.push_back(next);
            }
        }
    }
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::ostringstream out;
    for (const auto& l : lines) out << l << "\n";
    return out.str();
}

TEST(Layering, TheGamesSourcesKeepTheirLayers) {
    Report r = check(VELMORA_SOURCE_DIR);
    // A tree read wrongly must not pass for want of includes.
    EXPECT_GT(r.files, 200u);
    EXPECT_GT(r.includes, 500u);
    EXPECT_TRUE(r.faults.empty()) << joined(r.faults);
}

struct TreeCase {
    const char* name;
    std::map<std::string, std::string> files;  // path under the tree -> text
    std::vector<std::string> faults;           // each is found in one fault; none: a clean tree
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

// The small tree every case starts from: one file per layer, each naming what it may.
std::map<std::string, std::string> cleanTree() {
    return {
        {"src/platform/core/a.hpp", "#pragma once\n"},
        {"src/system/Main.hpp", "#include \"system/Util.hpp\"\n"},
        {"src/system/MainShori.hpp", "#include \"system/Main.hpp\"\n"},
        {"src/system/Main.cpp", "#include \"system/Main.hpp\"\n#include \"meeting/Game.hpp\"\n#include \"ads/Ad.hpp\"\n"},
        {"src/system/MainShori.cpp", "#include \"system/Main.hpp\"\n#include \"scenario/Pro.hpp\"\n"},
        {"src/system/Util.hpp", "#include \"platform/core/a.hpp\"\n#include <string>\n#include \"nlohmann/json.hpp\"\n"},
        {"src/system/Util.cpp", "#include \"system/Util.hpp\"\n"},
        {"src/scenario/Pro.hpp", "#include \"system/Util.hpp\"\n"},
        {"src/story/Room.hpp", "#include \"scenario/Pro.hpp\"\n"},
        {"src/story/Room.cpp", "#include \"story/Room.hpp\"\n// #include \"meeting/Game.hpp\"\n"},
        {"src/meeting/Game.hpp", "#include \"scenario/Pro.hpp\"\n"},
        {"src/ads/Ad.hpp", "#include \"system/Util.hpp\"\n#include \"ane/Share.hpp\"\n"},
        {"src/ads/Ad.cpp", "#include \"ads/Ad.hpp\"\n"},
        {"src/ane/Share.hpp", "#include \"platform/core/a.hpp\"\n"},
        {"src/app/main.cpp", "#include \"system/Main.hpp\"\n"},
    };
}

class LayeringTree : public ::testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override {
        root = fs::path(::testing::TempDir()) / (std::string("layers_") + GetParam().name);
        fs::remove_all(root);
        std::map<std::string, std::string> files = cleanTree();
        for (const auto& [path, text] : GetParam().files) files[path] = text;
        for (const auto& [path, text] : files) {
            fs::create_directories((root / path).parent_path());
            std::ofstream(root / path) << text;
        }
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_P(LayeringTree, FindsEachWrongInclude) {
    Report r = check(root);
    if (GetParam().faults.empty()) {
        EXPECT_TRUE(r.faults.empty()) << joined(r.faults);
    }
    for (const std::string& want : GetParam().faults) {
        bool seen = false;
        for (const std::string& f : r.faults) seen = seen || f.find(want) != std::string::npos;
        EXPECT_TRUE(seen) << "no fault with \"" << want << "\" in:\n" << joined(r.faults);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LayeringTree,
    ::testing::Values(
        TreeCase{"Clean", {}, {}},
        TreeCase{"ScenarioNamesStory",
                 {{"src/scenario/Talk.cpp", "#include \"story/Room.hpp\"\n"}},
                 {"scenario/Talk.cpp: \"story/Room.hpp\": scenario may not name story"}},
        TreeCase{"StoryNamesMeeting",
                 {{"src/story/Floor.cpp", "  #  include \"meeting/Game.hpp\"\n"}},
                 {"story/Floor.cpp: \"meeting/Game.hpp\": story may not name meeting"}},
        TreeCase{"PlatformNamesSystem",
                 {{"src/platform/core/b.cpp", "#include \"system/Util.hpp\"\n"}},
                 {"platform/core/b.cpp: \"system/Util.hpp\": platform may not name system"}},
        TreeCase{"AdvertsNameTheScenario",
                 {{"src/ads/Ad.cpp", "#include \"ads/Ad.hpp\"\n#include \"scenario/Pro.hpp\"\n"}},
                 {"ads may not name scenario"}},
        TreeCase{"SystemUnitOutsideTheRootNamesStory",
                 {{"src/system/Scenes.cpp", "#include \"story/Room.hpp\"\n"}},
                 {"system/Scenes.cpp: \"story/Room.hpp\": system may not name story"}},
        TreeCase{"LowHeaderNamesTheRoot",
                 {{"src/system/Util.hpp", "#include \"system/Main.hpp\"\n"}},
                 {"system/Util.hpp: \"system/Main.hpp\": only the root names the root",
                  "ads/Ad.cpp reaches the root: ads/Ad.cpp -> ads/Ad.hpp -> system/Util.hpp -> system/Main.hpp",
                  "system/Util.cpp reaches the root"}},
        TreeCase{"RootHeaderNamesStory",
                 {{"src/system/Main.hpp", "#include \"story/Room.hpp\"\n"}},
                 {"system/Main.hpp: \"story/Room.hpp\": system may not name story"}},
        TreeCase{"FolderOfNoLayer",
                 {{"src/extras/x.cpp", "#include \"platform/core/a.hpp\"\n"}},
                 {"extras/x.cpp: folder \"extras\" is no layer"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
