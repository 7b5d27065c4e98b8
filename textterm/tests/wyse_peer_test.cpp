// Real curses programs: the same seeded program runs in a pty with TERM=wy60 (or wy50)
// and inside tmux; its output fed to the engine must leave the screen tmux shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "wyse_harness.h"

namespace {
// Runs an outside script for each terminal type and seed, then compares two files it leaves
// behind. The recorded terminal bytes are replayed through a fresh engine of the matching model.
// The resulting rows must equal the captured tmux text once that is split and trimmed.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Trailing blanks are dropped from each row, and the result is padded with empty rows or cut to
// exactly count.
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

struct PeerRun {
    const char* term;
    int model;
    int seed;
};

class CursesPeer : public ::testing::TestWithParam<PeerRun> {};

TEST_P(CursesPeer, EngineScreenEqualsTmuxScreen) {
    const PeerRun& r = GetParam();
    // Terminal type and seed in the path keep the cases from overwriting each other's output.
    const std::string out = ::testing::TempDir() + "wyse-peer-" + r.term + "-" + std::to_string(r.seed);
    const std::string cmd = "python3 " WYSE_TEST_DIR "/curses_peer.py --seed " + std::to_string(r.seed) + " --term " +
                            r.term + " --out " + out + " </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const std::string bytes = ReadFile(out + "/term.bytes");
    // A nearly empty recording stops the test, since two blank screens would match.
    ASSERT_GT(bytes.size(), 1000u);
    WyseTerminal t(r.model);
    t.Feed(bytes);
    EXPECT_EQ(t.Lines(), SplitLines(ReadFile(out + "/tmux.txt"), 24));
}

INSTANTIATE_TEST_SUITE_P(Seeds, CursesPeer,
                         ::testing::Values(PeerRun{"wy60", '1', 1}, PeerRun{"wy60", '1', 2}, PeerRun{"wy60", '1', 3},
                                           PeerRun{"wy60", '1', 4}, PeerRun{"wy60", '1', 5}, PeerRun{"wy60", '1', 6},
                                           PeerRun{"wy50", '0', 7}, PeerRun{"wy50", '0', 8}, PeerRun{"wy50", '0', 9}),
                         [](const testing::TestParamInfo<PeerRun>& i) {
                             // Gives names such as wy60_seed1, which must be unique within the
                             // suite.
                             return std::string(i.param.term) + "_seed" + std::to_string(i.param.seed);
                         });
}  // namespace
