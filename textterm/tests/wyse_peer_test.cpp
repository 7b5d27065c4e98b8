// Real curses programs: the same seeded program runs in a pty with TERM=wy60 and
// inside tmux; its wy60 output fed to the engine must leave the screen tmux shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "wyse_harness.h"

namespace {
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> SplitLines(const std::string& text, size_t count) {
    std::vector<std::string> v;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        v.push_back(line);
    }
    v.resize(count);
    return v;
}

class CursesPeer : public ::testing::TestWithParam<int> {};

TEST_P(CursesPeer, EngineScreenEqualsTmuxScreen) {
    const std::string out = ::testing::TempDir() + "wyse-peer-" + std::to_string(GetParam());
    const std::string cmd = "python3 " WYSE_TEST_DIR "/curses_peer.py --seed " + std::to_string(GetParam()) +
                            " --out " + out + " </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string bytes = ReadFile(out + "/wy60.bytes");
    ASSERT_GT(bytes.size(), 1000u);
    WyseTerminal t;
    t.Feed(bytes);
    EXPECT_EQ(t.Lines(), SplitLines(ReadFile(out + "/tmux.txt"), 24));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CursesPeer, ::testing::Values(1, 2, 3, 4, 5, 6));
}  // namespace
