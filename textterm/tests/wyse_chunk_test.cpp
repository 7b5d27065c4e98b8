// The same stream fed in one block, in 1-byte pieces and in random pieces must give
// the same screen.
#include <gtest/gtest.h>

#include <random>

#include "wyse_harness.h"
#include "wyse_mixed_stream.h"

namespace {
// Every sequence of the table with random parameter bytes, random controls and text.
std::string CommandSoup(size_t bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    const CEscCommandEntry* table = WyseEscapeTable();
    // Draws modulo n leave out the table's last entry.
    const int n = WyseEscapeTableSize() - 1;
    std::string s;
    while (s.size() < bytes) {
        switch (rng() % 4) {
        case 0: {
            const CEscCommandEntry& e = table[rng() % uint32_t(n)];
            // Keep the engine mostly on screen: no monitor mode, no local mode, no printer.
            if (e.sequence == "U" || e.sequence == "k" || e.sequence == "d#") break;
            s += "\x1b" + e.sequence;
            // A sequence with two fixed parameters and a variable part gets 2 to 13 bytes, then
            // its terminator. Parameter bytes run from 32 to 127, so they hold no control codes
            // below 32.
            int params = e.fixedCount + (e.variableMax ? int(rng() % 12) : 0);
            for (int i = 0; i < params; ++i) s.push_back(char(32 + rng() % 96));
            if (e.variableMax) s.push_back(char(e.terminator));
            break;
        }
        case 1:
            s.push_back(char(rng() % 32 == 24 ? 'x' : rng() % 32));
            break;
        default:
            // Two of the four draws land here, each adding 1 to 30 bytes from 32 to 255.
            for (int i = int(rng() % 30); i >= 0; --i) s.push_back(char(32 + rng() % 224));
        }
    }
    return s;
}

struct Snapshot {
    std::vector<uint8_t> cells;
    int row, column, page, rows, columns;
    bool operator==(const Snapshot& o) const {
        return cells == o.cells && row == o.row && column == o.column && page == o.page && rows == o.rows &&
               columns == o.columns;
    }
};

Snapshot Take(WyseTerminal& t) {
    Snapshot s{{}, t.Cursor().row, t.Cursor().column, t.Screen().CurrentPage(), t.Screen().Rows(), t.Screen().Columns()};
    // Goes to the allocated width, so differences in cells beyond the current column count are
    // found too.
    for (int r = 0; r < t.Screen().Rows(); ++r)
        for (int c = 0; c < t.Screen().AllocColumns(); ++c) {
            const SCREEN_CELL& cell = t.Cell(r, c);
            // Comparing raw bytes covers set and attributes as well as the character.
            const uint8_t* b = reinterpret_cast<const uint8_t*>(&cell);
            s.cells.insert(s.cells.end(), b, b + sizeof cell);
        }
    return s;
}

// Builds a new terminal on each call, so no state carries over between runs. Mode 0 sends one
// block, 1 single bytes, 2 pieces of 1 to 700 bytes.
Snapshot Feed(const std::string& data, int mode, uint32_t seed) {
    WyseTerminal t;
    std::mt19937 rng(seed);
    size_t i = 0;
    while (i < data.size()) {
        size_t n = mode == 0 ? data.size() : mode == 1 ? 1 : 1 + rng() % 700;
        // Cuts the last piece to what is left; n stays at least 1, so the loop ends.
        n = std::min(n, data.size() - i);
        t.engine.HostDataReceived(data.data() + i, int(n));
        i += n;
    }
    return Take(t);
}

TEST(Chunking, SameScreenWhateverTheBlockSizes) {
    const std::string streams[] = {MakeMixedStreams(200000, 7).wyse, CommandSoup(60000, 11), CommandSoup(60000, 12)};
    for (const std::string& s : streams) {
        // The single block is the reference. Other cuts can fall inside an escape sequence, so the
        // engine must carry a half-read command from one call to the next.
        Snapshot whole = Feed(s, 0, 0);
        EXPECT_TRUE(whole == Feed(s, 1, 0));
        for (uint32_t seed = 1; seed <= 3; ++seed) EXPECT_TRUE(whole == Feed(s, 2, seed)) << seed;
    }
}
}  // namespace
