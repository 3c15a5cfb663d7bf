#pragma once
// The script files of textfile/ and when each is parsed: the start-up files are queued by the
// application object and parsed by Pro::setText1 before the first scene; the title files are
// queued by the title scene and parsed by Pro::setText2 just before it starts (the application
// object does it, to stop on a damaged one; the title parses them itself only where no
// application object did, as in scene tests). Adding a day is one row.
#include <array>
#include <string>
#include <vector>

namespace ScriptFiles {

enum class When { Startup, Title };
enum class Kind { Items, Other, Day };

struct File {
    const char* name;
    When when;
    Kind kind;
    int day;  // the day a Day file holds (0: the opening); -1 for the tables
};

// In the order each group is queued and parsed.
inline constexpr std::array<File, 10> kAll = {{
    {"ItemList.txt", When::Startup, Kind::Items, -1},
    {"OP.txt", When::Startup, Kind::Day, 0},
    {"other.txt", When::Startup, Kind::Other, -1},
    {"Day1.txt", When::Startup, Kind::Day, 1},
    {"Day6.txt", When::Startup, Kind::Day, 6},
    {"Day7.txt", When::Startup, Kind::Day, 7},
    {"Day2.txt", When::Title, Kind::Day, 2},
    {"Day3.txt", When::Title, Kind::Day, 3},
    {"Day4.txt", When::Title, Kind::Day, 4},
    {"Day5.txt", When::Title, Kind::Day, 5},
}};

// The names parsed at that moment, in their order.
inline std::vector<std::string> parsedAt(When when) {
    std::vector<std::string> names;
    for (const File& f : kAll)
        if (f.when == when) names.emplace_back(f.name);
    return names;
}

}  // namespace ScriptFiles
