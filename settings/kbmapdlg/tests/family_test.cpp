// Which compiled map each terminal family is offered: the map's family byte
// and, for family 0, its tag.
#include "kbmapdlg.h"

#include <testsupport/testmain.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The dialog's constructor reads g_moduleDescriptor, so this program has to define one to link.
ORVA_GUID(CLSID_KbmapFamilyTestModule, 0x7A41C3E2, 0x58D0, 0x4B9F, 0x92, 0x1C, 0x3E, 0x6B, 0xA0, 0x47, 0xD5, 0x18);
// The extern is needed: a const object at namespace scope would otherwise be visible in this
// source alone.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_KbmapFamilyTestModule, "KBMAPTEST", "Personality\\KBMAPTEST",
                                                    "Keyboard maps test", -1, "Personality\\KBMAPTEST", 0};

namespace {

// Builds a 256-byte header of zeros with the family at 189 and the tag from 128 on, without its
// closing zero. An empty tag leaves byte 128 at 0, which is not a bracket.
std::vector<BYTE> Header(int family, const char* tag)
{
    std::vector<BYTE> h(256, 0);
    h[189] = BYTE(family);
    memcpy(&h[128], tag, strlen(tag));
    return h;
}

TEST(KeymapFamily, EachMapIsOfferedToItsTerminalFamiliesOnly)
{
    struct Case {
        int mapFamily;
        const char* tag;
        std::vector<int> offeredTo;
    };
    const Case cases[] = {
        {0, "[DG", {2}},          {0, "[VT", {1, 5, 6}},  {0, "abc", {1, 5, 6}}, {0, "[XY", {}},
        {1, "", {1, 5, 6}},       {2, "", {3}},           {3, "", {2}},          {4, "", {1, 5, 6}},
        {5, "", {4}},             {6, "", {7}},           {7, "", {}},           {255, "", {}},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> h = Header(c.mapFamily, c.tag);
        // Runs from 0 to 8, one step beyond the families 1 to 7 on each side, so unknown families
        // are checked as well.
        for (int family = 0; family <= 8; ++family) {
            bool want = false;
            for (int f : c.offeredTo)
                want = want || f == family;
            EXPECT_EQ(want, KeymapFitsFamily(h.data(), h.size(), family) != FALSE)
                << "map family " << c.mapFamily << " tag " << c.tag << ", terminal family " << family;
        }
    }
}

TEST(KeymapFamily, AFileTooShortToHoldTheFamilyFitsNone)
{
    std::vector<BYTE> h = Header(6, "");
    // Map family 6 fits terminal 7, so the size alone decides here: 190 is the smallest that
    // includes byte 189.
    EXPECT_TRUE(KeymapFitsFamily(h.data(), 190, 7));
    EXPECT_FALSE(KeymapFitsFamily(h.data(), 189, 7));
    EXPECT_FALSE(KeymapFitsFamily(h.data(), 0, 7));
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}
