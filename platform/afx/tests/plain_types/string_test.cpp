/*
 * Tests the CString class for correct text, clamped indexes and copies that stay independent
 * although they may share one buffer. Most tests run a table of inputs and edge cases, then check
 * a few calls singly. Several pass a string's own text back into it, where the source must be read
 * before the buffer is replaced or moved. The buffer tests depend on order: a pointer from
 * GetBuffer is written first, and ReleaseBuffer then sets the length again. The last test copies
 * one constant string on eight threads to check the sharing under load.
 */
#include <afxstr.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

TEST(CStringTest, FormatProducesOutputLongerThanAnyFixedBuffer)
{
    std::string big(100000, 'x');
    CString s;
    s.Format("<%s|%d|%05.1f>", big.c_str(), -42, 3.14159);
    // The 12 extra characters are the four marks "<", "|", "|" and ">", three for "-42" and five
    // for "003.1", which %05.1f pads with zeros to width 5.
    ASSERT_EQ(s.GetLength(), int(big.size()) + 12);
    EXPECT_EQ(std::string(s), "<" + big + "|-42|003.1>");

    // The arguments may be the string itself.
    s = "abc";
    // Both arguments point into the buffer that Format is about to replace, so the result has to
    // be built before the old text is released.
    s.Format("%s-%s", (LPCSTR)s, (LPCSTR)s);
    EXPECT_STREQ(s, "abc-abc");
    s.AppendFormat("[%d]", 7);
    EXPECT_STREQ(s, "abc-abc[7]");
}

TEST(CStringTest, FindAndReverseFindStayInsideTheString)
{
    const CString s("one,two,three");
    // The text is 13 characters long. A negative start counts as 0, so "t" from -5 is found at 4.
    // An empty pattern matches at the end position 13, while a start beyond the end or a pattern
    // longer than the text gives -1.
    struct Case { const char* what; int start; int expected; };
    const Case cases[] = {
        { "two", 0, 4 }, { "two", 4, 4 }, { "two", 5, -1 }, { "t", -5, 4 },
        { "three", 8, 8 }, { "e", 13, -1 }, { "e", 100, -1 }, { "", 13, 13 },
        { "three!", 0, -1 }, { "one,two,three,", 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Find(c.what, c.start), c.expected) << c.what << " from " << c.start;
    EXPECT_EQ(s.Find(','), 3);
    EXPECT_EQ(s.Find(',', 4), 7);
    EXPECT_EQ(s.Find(',', 8), -1);
    EXPECT_EQ(s.Find(',', 1000), -1);
    EXPECT_EQ(s.Find((LPCSTR) nullptr), -1);
    EXPECT_EQ(s.ReverseFind(','), 7);
    EXPECT_EQ(s.ReverseFind('z'), -1);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
    // The argument is a set of characters, and the first position holding one of them counts: "w"
    // sits at 5, and the absent "x" does no harm.
    EXPECT_EQ(s.FindOneOf("wx"), 5);
    EXPECT_EQ(s.FindOneOf(""), -1);
    EXPECT_EQ(s.FindOneOf(nullptr), -1);
}

TEST(CStringTest, ExtractionClampsEveryIndex)
{
    const CString s("Hello");
    // A negative first becomes 0 without shortening the count, so -2 with 3 gives "Hel", not "H".
    // With first 1 and count 0x7FFFFFFF the sum would overflow an int, so the count has to be
    // limited to the 4 characters that remain.
    struct Case { int first; int count; const char* expected; };
    const Case mids[] = {
        { 0, 5, "Hello" }, { 1, 3, "ell" }, { 3, 100, "lo" }, { -2, 3, "Hel" },
        { 5, 1, "" }, { 6, 2, "" }, { 2, -1, "" }, { 1, 0x7FFFFFFF, "ello" },
    };
    for (const Case& c : mids)
        EXPECT_STREQ(s.Mid(c.first, c.count), c.expected) << c.first << "," << c.count;
    EXPECT_STREQ(s.Mid(2), "llo");
    EXPECT_STREQ(s.Mid(99), "");
    EXPECT_STREQ(s.Left(2), "He");
    EXPECT_STREQ(s.Left(-1), "");
    EXPECT_STREQ(s.Left(50), "Hello");
    EXPECT_STREQ(s.Right(3), "llo");
    EXPECT_STREQ(s.Right(50), "Hello");
    EXPECT_STREQ(s.Right(-3), "");
    EXPECT_EQ(s.GetAt(4), 'o');
    EXPECT_EQ(s.GetAt(5), '\0');
    // An index outside the text reads as NUL for both GetAt and the operator.
    EXPECT_EQ(s[-1], '\0');
    // The casts pick different index types, and each must be range-checked at its full width
    // before it is used.
    EXPECT_EQ(s[INT_PTR(1)], 'e');
    EXPECT_EQ(s[size_t(4)], 'o');
    EXPECT_EQ(s[~size_t(0)], '\0');
    EXPECT_EQ(s[0x100000000LL], '\0');  // would wrap to 0 if narrowed to int
    // The span is the leading run of characters from the set, in whatever order the set lists
    // them: H, e, l, l match and "o" ends it.
    EXPECT_STREQ(s.SpanIncluding("leH"), "Hell");
    EXPECT_STREQ(s.SpanExcluding("lo"), "He");
    EXPECT_STREQ(s.SpanExcluding(nullptr), "Hello");

    CString t(s);
    // Writes outside the text are ignored and do not extend it, so only the write at index 0 takes
    // effect.
    t.SetAt(10, 'x');
    t.SetAt(-1, 'x');
    t.SetAt(0, 'J');
    EXPECT_STREQ(t, "Jello");
    EXPECT_STREQ(s, "Hello");  // the copy was not shared on write
}

TEST(CStringTest, TrimVariants)
{
    struct Case { const char* in; const char* both; const char* left; const char* right; };
    const Case ws[] = {
        { "  a b \t\r\n", "a b", "a b \t\r\n", "  a b" },
        { "", "", "", "" },
        { " \t ", "", "", "" },
        { "x", "x", "x", "x" },
    };
    for (const Case& c : ws) {
        // Trimming changes the string itself, so each variant starts from its own copy.
        CString a(c.in), b(c.in), r(c.in);
        EXPECT_STREQ(a.Trim(), c.both);
        EXPECT_STREQ(b.TrimLeft(), c.left);
        EXPECT_STREQ(r.TrimRight(), c.right);
    }
    CString s("xxabcxx");
    EXPECT_STREQ(CString(s).Trim('x'), "abc");
    EXPECT_STREQ(CString(s).TrimLeft('x'), "abcxx");
    EXPECT_STREQ(CString(s).TrimRight('x'), "xxabc");
    // The argument is a set, not a sequence: "-=" at the front and "=-" at the back both go.
    EXPECT_STREQ(CString("-=a=-").Trim("=-"), "a");
    EXPECT_STREQ(CString("-=a=-").TrimRight("-"), "-=a=");
    EXPECT_STREQ(CString(" a ").Trim(""), " a ");
    EXPECT_STREQ(CString(" a ").Trim((LPCSTR) nullptr), " a ");
}

TEST(CStringTest, GetBufferAndReleaseBuffer)
{
    CString s("abc");
    CString shared(s);
    // The second string shares the text at this point, so a writable pointer may be handed out
    // only after s has its own copy.
    char* p = s.GetBuffer(10);
    ASSERT_GE(s.GetAllocLength(), 10);
    std::strcpy(p, "0123456789");
    // Without an argument the length is measured up to the NUL that strcpy wrote.
    s.ReleaseBuffer();
    EXPECT_STREQ(s, "0123456789");
    EXPECT_EQ(s.GetLength(), 10);
    EXPECT_STREQ(shared, "abc");  // GetBuffer detached the buffer first

    // Asking for 0 characters keeps the existing text and only gives write access. The NUL stored
    // at index 3 then cuts the length to 3.
    p = s.GetBuffer(0);
    p[3] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);

    s.GetBuffer(4);
    // An explicit length is taken as given, without searching for a NUL, so "012" becomes "01".
    s.ReleaseBuffer(2);
    EXPECT_STREQ(s, "01");
    s.GetBuffer(4);
    s.ReleaseBuffer(1000);  // clamped to the buffer
    EXPECT_LE(s.GetLength(), s.GetAllocLength());

    // A buffer filled to its end without a NUL: the length stops at its size.
    CString full;
    p = full.GetBuffer(4);
    // The allocation may be larger than the 4 requested, so the fill covers its full size to leave
    // no NUL that could end the search early.
    std::memset(p, 'z', size_t(full.GetAllocLength()));
    full.ReleaseBuffer();
    EXPECT_EQ(full.GetLength(), full.GetAllocLength());

    CString t;
    p = t.GetBufferSetLength(3);
    std::memcpy(p, "xyz", 3);
    t.ReleaseBuffer(3);
    EXPECT_STREQ(t, "xyz");

    // A locked buffer is never shared, so the pointer keeps belonging to it.
    CString locked("lock");
    char* lp = locked.LockBuffer();
    // Copying a locked string duplicates its characters at once. That is why the later write
    // through lp shows in locked but not in copy.
    CString copy(locked);
    lp[0] = 'L';
    EXPECT_STREQ(locked, "Lock");
    EXPECT_STREQ(copy, "lock");
    locked.UnlockBuffer();
    CString copy2(locked);
    // Equal addresses, not just equal text, show that sharing is back after the unlock.
    EXPECT_EQ((LPCSTR)copy2, (LPCSTR)locked);
}

TEST(CStringTest, CompareFamily)
{
    // The last two columns hold signs, not exact values. "Zeta" sorts before "alpha" by character
    // code, as capitals come first, but after it once case is ignored.
    struct Case { const char* a; const char* b; int cmp; int nocase; };
    const Case cases[] = {
        { "abc", "abc", 0, 0 }, { "abc", "ABC", 1, 0 }, { "abc", "abd", -1, -1 },
        { "ab", "abc", -1, -1 }, { "", "", 0, 0 }, { "Zeta", "alpha", -1, 1 },
        { "a[", "A{", 1, -1 },  // "[" sorts before "{" and is no letter
    };
    // Reduces a result to -1, 0 or 1, since only its sign is compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(CString(c.a).Compare(c.b)), c.cmp) << c.a << " " << c.b;
        EXPECT_EQ(sign(CString(c.a).CompareNoCase(c.b)), c.nocase) << c.a << " " << c.b;
    }
    EXPECT_EQ(CString("").Compare(nullptr), 0);
    EXPECT_TRUE(CString("x") == "x");
    EXPECT_TRUE("x" == CString("x"));
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("a") != "b");
    EXPECT_TRUE("b" > CString("a"));
}

TEST(CStringTest, EditingOperations)
{
    // The search continues behind the inserted text: "aaaa" with "aa" to "a" makes two
    // replacements and gives "aa", which is not searched again. An empty search text replaces
    // nothing.
    struct Case { const char* in; const char* from; const char* to; int count; const char* out; };
    const Case reps[] = {
        { "a.b.c", ".", "::", 2, "a::b::c" },
        { "aaaa", "aa", "a", 2, "aa" },
        { "abc", "x", "y", 0, "abc" },
        { "abc", "", "y", 0, "abc" },
        { "abcabc", "abc", "", 2, "" },
        { "path\\to\\file", "\\", "/", 2, "path/to/file" },
    };
    for (const Case& c : reps) {
        CString s(c.in);
        EXPECT_EQ(s.Replace(c.from, c.to), c.count) << c.in;
        EXPECT_STREQ(s, c.out) << c.in;
    }
    CString s("hello");
    EXPECT_EQ(s.Replace('l', 'L'), 2);
    EXPECT_STREQ(s, "heLLo");
    EXPECT_EQ(s.Remove('L'), 2);
    EXPECT_STREQ(s, "heo");
    // Insert returns the new length. Positions are clamped, so 100 appends and -4 puts the
    // character in front.
    EXPECT_EQ(s.Insert(2, "ll"), 5);
    EXPECT_EQ(s.Insert(100, '!'), 6);
    EXPECT_EQ(s.Insert(-4, '>'), 7);
    EXPECT_STREQ(s, ">hello!");
    EXPECT_EQ(s.Delete(0), 6);
    // The count is cut to what is left: from "hello!" the last two characters go and 4 remain. A
    // start past the end or a negative count changes nothing.
    EXPECT_EQ(s.Delete(4, 100), 4);
    EXPECT_EQ(s.Delete(10, 1), 4);
    EXPECT_EQ(s.Delete(1, -2), 4);
    EXPECT_STREQ(s, "hell");
    EXPECT_STREQ(s.MakeUpper(), "HELL");
    EXPECT_STREQ(s.MakeReverse(), "LLEH");
    EXPECT_STREQ(s.MakeLower(), "lleh");

    // Inserting and appending a string's own text.
    CString self("ab");
    // The source is the text being shifted. It must go in as "ab" between "a" and "b", which a
    // move in place could spoil.
    self.Insert(1, (LPCSTR)self);
    EXPECT_STREQ(self, "aabb");
    self += self;
    EXPECT_STREQ(self, "aabbaabb");
    // The source starts in the middle of the string's own buffer, so it has to be copied before
    // that buffer is reused or freed.
    self = (LPCSTR)self + 4;
    EXPECT_STREQ(self, "aabb");
}

TEST(CStringTest, ConstructionAndConcatenation)
{
    EXPECT_STREQ(CString('-', 3), "---");
    EXPECT_STREQ(CString('-', -3), "");
    EXPECT_STREQ(CString((LPCSTR) nullptr), "");
    // With an explicit length the embedded NUL is an ordinary character, so the length is 3 and
    // not 1.
    CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.GetLength(), 3);
    EXPECT_EQ(withNul.GetAt(2), 'b');
    CString s = CString("a") + "b" + 'c' + CString("d");
    EXPECT_STREQ(s, "abcd");
    EXPECT_STREQ("x" + s, "xabcd");
    EXPECT_STREQ('y' + s, "yabcd");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());

    std::string grown;
    CString built;
    // Appending one character at a time forces repeated growth, and the std::string built
    // alongside shows whether any step lost or misplaced text.
    for (int i = 0; i < 10000; ++i) {
        built += char('a' + i % 26);
        grown += char('a' + i % 26);
    }
    EXPECT_EQ(std::string(built), grown);
}

TEST(CStringTest, CopiesMayBeUsedOnOtherThreads)
{
    const CString original("shared text that every thread copies and edits");
    std::vector<std::thread> threads;
    // Each thread adds only to its own element and the vector is not resized, so the counters need
    // no lock. They are read after the joins.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and therefore has to outlive the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                CString mine(original);
                // This edit must detach first: mine may still share its buffer with original and
                // with copies on other threads.
                mine.MakeUpper();
                CString again = original;
                ok[t] += (mine.GetLength() == again.GetLength() && again == original);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(v, 2000);
    EXPECT_STREQ(original, "shared text that every thread copies and edits");
}
