// A seeded stream of mixed host output (text, cursor addressing, attributes, line
// drawing, erasing, line feeds) in the Wyse command set and, from the same choices,
// the equivalent VT stream.
#pragma once
#include <cstdint>
#include <random>
#include <string>

// Builds two strings side by side, adding one randomly chosen item to both in each pass. The Wyse
// string alone decides when to stop and is then cut to the requested size. The VT string keeps its
// last item whole, so the two may differ at the very end.
struct MixedStreams {
    std::string wyse;
    std::string vt;
};

inline MixedStreams MakeMixedStreams(size_t bytes, uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    static const char kWords[] = "the quick brown fox jumps over lazy dogs 0123456789 ABCDEFGHIJ ";
    struct Attr { char wyse; const char* vt; };
    // The leading 0 in the VT codes clears earlier attributes, so each choice replaces the one
    // before.
    static const Attr kAttrs[] = {{'0', "0"}, {'4', "0;7"}, {'8', "0;4"}, {'2', "0;5"}, {'p', "0;2"}, {'t', "0;2;7"}};
    MixedStreams s;
    while (s.wyse.size() < bytes) {
        switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
            int n = 5 + pick(56);
            std::string t;
            for (int i = 0; i < n; ++i) t.push_back(kWords[pick(sizeof kWords - 1)]);
            s.wyse += t;
            s.vt += t;
            break;
        }
        case 3: {
            int r = pick(24), c = pick(80);
            // Wyse addresses are zero-based with 32 added, VT ones decimal from 1: row 0, column
            // 79 gives a space and o, against 1;80.
            s.wyse += std::string("\x1b=") + char(32 + r) + char(32 + c);
            s.vt += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
            break;
        }
        case 4: {
            const Attr& a = kAttrs[pick(6)];
            s.wyse += std::string("\x1bG") + a.wyse;
            s.vt += std::string("\x1b[") + a.vt + "m";
            break;
        }
        case 5: {
            int n = 2 + pick(20);
            s.wyse += "\x1bH\x02" + std::string(size_t(n), ':') + "6\x1bH\x03";
            s.vt += "\x1b(0" + std::string(size_t(n), 'q') + "x\x1b(B";
            break;
        }
        case 6:
            s.wyse += "\r\n";
            s.vt += "\r\n";
            break;
        default:
            s.wyse += "\x1bT";
            s.vt += "\x1b[K";
            break;
        }
    }
    s.wyse.resize(bytes);
    return s;
}
