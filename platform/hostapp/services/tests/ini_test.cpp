// The INI text engine: what reading makes of awkward files and what writing
// keeps.
#include "ini.h"

#include <gtest/gtest.h>

namespace {

TEST(Ini, ReadsLikeProfileFunctions)
{
    ini::Document d;
    d.Parse("\xEF\xBB\xBF; comment\r\n"
            "orphan=before any section\n"
            "[ Session Settings ]\n"
            "  Language =  1031  \n"
            "noequals line\n"
            "=novalue\n"
            "Quoted=\"  x  \"\n"
            "Empty=\n"
            "language=second\n"
            "[session settings]\n"
            "Language=third\n"
            "Extra=yes\n"
            "[unterminated\n");
    struct { const char* section; const char* key; const char* want; } cases[] = {
        {"Session Settings", "Language", "1031"},   // trimmed, first one wins
        {"SESSION SETTINGS", "LANGUAGE", "1031"},
        {"Session Settings", "Quoted", "  x  "},
        {"Session Settings", "Empty", ""},
        {"Session Settings", "Extra", nullptr},     // a duplicate section is shadowed
        {"Session Settings", "noequals line", nullptr},
        {"", "orphan", nullptr},
    };
    for (auto& c : cases) {
        const std::string* v = d.Get(c.section, c.key);
        if (!c.want)
            EXPECT_EQ(v, nullptr) << c.section << "/" << c.key;
        else {
            ASSERT_NE(v, nullptr) << c.section << "/" << c.key;
            EXPECT_EQ(*v, c.want) << c.section << "/" << c.key;
        }
    }
    EXPECT_EQ(d.Sections(), (std::vector<std::string>{"Session Settings"}));
}

TEST(Ini, RewriteKeepsLinesAndRoundTripsValues)
{
    ini::Document d;
    const std::string original = "; top\r\n[A]\r\nk=1\r\n; keep me\r\n\r\n[B]\r\nx=2\r\n";
    d.Parse(original);
    EXPECT_EQ(d.Serialize(), original);

    ASSERT_TRUE(d.Set("A", "new", "v"));
    ASSERT_TRUE(d.Set("a", "K", "changed"));
    ASSERT_TRUE(d.Set("C", "blank", "  both ends  "));
    ASSERT_TRUE(d.Set("C", "quotes", "'q'"));
    EXPECT_EQ(d.Serialize(),
              "; top\r\n[A]\r\nk=changed\r\n; keep me\r\nnew=v\r\n\r\n[B]\r\nx=2\r\n\r\n[C]\r\n"
              "blank=\"  both ends  \"\r\nquotes=\"'q'\"\r\n");
    ini::Document again;
    again.Parse(d.Serialize());
    EXPECT_EQ(*again.Get("C", "blank"), "  both ends  ");
    EXPECT_EQ(*again.Get("C", "quotes"), "'q'");

    EXPECT_TRUE(d.RemoveKey("A", "new"));
    EXPECT_TRUE(d.RemoveSection("b"));
    EXPECT_FALSE(d.RemoveSection("b"));
    EXPECT_EQ(d.Sections(), (std::vector<std::string>{"A", "C"}));
}

TEST(Ini, RefusesWhatALineCannotHold)
{
    ini::Document d;
    struct { const char* section; const char* key; std::string value; } bad[] = {
        {"S", "k", "line\nbreak"}, {"S", "k", "cr\rhere"}, {"S", "k", std::string("nul\0x", 5)},
        {"S", "a=b", "v"}, {"S", " lead", "v"}, {"S", "", "v"}, {"S", "[k", "v"}, {"S", ";k", "v"},
        {"S]", "k", "v"}, {"", "k", "v"}, {"S\n", "k", "v"},
    };
    for (auto& c : bad)
        EXPECT_FALSE(d.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(d.Serialize(), "");
}

}  // namespace
