// Stands in for a browser in the tests: writes the arguments it was given, one
// per line, to the file named by HOTLINK_RECORD.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const char* path = std::getenv("HOTLINK_RECORD");
    FILE* f = path ? std::fopen(path, "wb") : nullptr;
    if (!f)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    return 0;
}
