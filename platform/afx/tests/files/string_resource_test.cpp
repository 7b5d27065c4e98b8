// CString's Windows side: the string table of this program (strings.rc) and BSTRs.
#include <afx.h>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <string>

namespace {
int g_hookCalls = 0;
HINSTANCE CountingHook(UINT)
{
    ++g_hookCalls;
    return ::GetModuleHandleA(nullptr);
}
} // namespace

TEST(StringResourceTest, LoadStringFromTheResourceChain)
{
    CString s;
    ASSERT_TRUE(s.LoadString(101));
    EXPECT_STREQ(s, "Hello from the table");
    EXPECT_FALSE(s.LoadString(999));

    // Longer than the first buffer tried.
    std::string expected;
    for (int i = 0; i < 150; ++i) {
        char part[8];
        std::snprintf(part, sizeof part, "%03d;", i);
        expected += part;
    }
    ASSERT_TRUE(s.LoadString(103));
    EXPECT_EQ(std::string(s), expected);

    // The window core's hook decides which module is asked.
    AFX_FIND_STRING_RESOURCE_HANDLE saved = AfxFindStringResourceHandle;
    AfxFindStringResourceHandle = CountingHook;
    g_hookCalls = 0;
    CString viaHook(MAKEINTRESOURCEA(101));  // an id in place of the text loads it
    AfxFindStringResourceHandle = saved;
    EXPECT_STREQ(viaHook, "Hello from the table");
    EXPECT_EQ(g_hookCalls, 1);
}

TEST(StringResourceTest, FormatWithStringIds)
{
    CString s;
    s.Format(104, 3, "abc");
    EXPECT_STREQ(s, "Count: 3, name: abc");
    s.AppendFormat(104, 4, "d");
    EXPECT_STREQ(s, "Count: 3, name: abcCount: 4, name: d");
    AfxFormatString2(s, 102, "5", "7");
    EXPECT_STREQ(s, "Copied 5 of 7 files (%3 stays)");
    AfxFormatString1(s, 102, "5");
    EXPECT_STREQ(s, "Copied 5 of %2 files (%3 stays)");
}

TEST(StringResourceTest, SysStringRoundTrip)
{
    CString s("caf\xE9 42");
    BSTR b = s.AllocSysString();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(::SysStringLen(b), 7u);
    EXPECT_EQ(b[3], L'\u00E9');
    CString("longer text").SetSysString(&b);
    EXPECT_EQ(std::wstring(b, ::SysStringLen(b)), L"longer text");
    CString().SetSysString(&b);
    EXPECT_EQ(::SysStringLen(b), 0u);
    ::SysFreeString(b);
}
