// Every fuzz target over every file of its seed corpus (tests/fuzz/corpus/<target>/), the
// reproducers of the faults the fuzzers found among them: a quick run of what a long
// fuzzing run explores.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.hpp"

namespace {

namespace fs = std::filesystem;

class CorpusReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusReplay, EveryFileRunsCleanly) {
    const std::string name = GetParam();
    const fs::path dir = fs::path(VELMORA_PACKAGE_DIR) / "tests" / "fuzz" / "corpus" / name;
    ASSERT_TRUE(fs::is_directory(dir)) << "no corpus for " << name;
    std::vector<fs::path> files;
    for (const auto& f : fs::directory_iterator(dir))
        if (f.is_regular_file()) files.push_back(f.path());
    ASSERT_FALSE(files.empty()) << "empty corpus for " << name;
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        std::ifstream in(f, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(vfuzz::targets().at(name)(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& [n, t] : vfuzz::targets()) out.push_back(n);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(names()),
                         [](const auto& info) { return info.param; });

}  // namespace
