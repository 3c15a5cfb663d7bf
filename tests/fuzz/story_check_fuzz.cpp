// The author's story check over arbitrary bytes, read as the script loader's target reads
// them (so its corpus serves here too): one script file, or the same text as every file.
// Whatever the file holds, the check ends with faults and never throws.
#include <string>

#include "fuzz/fuzz_target.hpp"
#include "storycheck/story_check.hpp"
#include "storycheck/story_shapes.hpp"
#include "system/TextLoader.hpp"

VELMORA_FUZZ_TARGET(story_check) {
    using storycheck::json;
    vfuzz::quietTraces();
    vfuzz::Input in(data, size);
    const std::uint8_t which = in.byte();
    in.byte();  // the loader's counter
    json script = json::parse(TextLoader::normalize(in.rest()), nullptr, false);
    if (!script.is_object()) return 0;
    const auto& files = storycheck::scriptFiles();
    const std::string file = files[which % files.size()].name;
    storycheck::Checker c;
    storycheck::checkShapes(c, file, script);
    json items = json::object();
    if (which & 0x80) {  // the same text stands for the item list too
        items = script;
        storycheck::checkShapes(c, "ItemList.txt", items);
    }
    storycheck::checkScript(c, file, script);
    const int day = file == "OP.txt" ? 0 : file.rfind("Day", 0) == 0 ? file[3] - '0' : -1;
    if (day >= 0 && day <= 5) storycheck::checkRoomTables(c, file, script, items, day);
    if (day >= 1 && day != 6 && script.contains("Kaigi") && script["Kaigi"].is_object())
        (void)storycheck::checkMeetingPlays(script["Kaigi"], day, file + ": Kaigi");
    return 0;
}
