// check_story [PACKAGE_FOLDER]: checks the story in PACKAGE_FOLDER/textfile against the
// package's assets (default: the folder this program was built from). Prints one fault a
// line as "<file>: <record path>: <what>" and exits 1 when there is any.
#include <cstdio>
#include <filesystem>

#include "storycheck/story_check.hpp"

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
        std::fprintf(stderr, "usage: %s [PACKAGE_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argc == 2 ? argv[1] : VELMORA_PACKAGE_DIR;
    if (!std::filesystem::is_directory(folder / "textfile")) {
        std::fprintf(stderr, "check_story: no textfile folder in %s\n", folder.string().c_str());
        return 2;
    }
    const auto faults = storycheck::checkStory(folder);
    for (const auto& f : faults) std::printf("%s\n", f.c_str());
    if (faults.empty())
        std::printf("story ok: %s\n", (folder / "textfile").string().c_str());
    else
        std::printf("%zu fault%s\n", faults.size(), faults.size() == 1 ? "" : "s");
    return faults.empty() ? 0 : 1;
}
