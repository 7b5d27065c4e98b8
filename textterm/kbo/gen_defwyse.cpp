// Writes the built-in Wyse keyboard map as a .kbo file.
#include <cstdio>
#include <string>

#include "kbo_map.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_defwyse OUT.kbo\n");
        return 2;
    }
    std::string error;
    if (!WriteKboFile(argv[1], BuiltinDefwyseMap(), &error)) {
        std::fprintf(stderr, "gen_defwyse: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
