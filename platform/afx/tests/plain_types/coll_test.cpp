/*
 * Exercises the array, list and map collections through their public calls and compares the
 * results with standard containers. Small helpers copy a collection into a vector, so that one
 * comparison covers both contents and order, or report whether a call threw CInvalidArgException.
 * Besides ordinary edits, the tests cover the awkward cases: a collection inserted into itself,
 * removal while iterating, bad indexes and null positions. Each test builds its own collections,
 * so none depends on another's order.
 */
#include <afxcoll.h>
#include <afxtempl.h>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Reads through the array's own operator[], so it serves any array whose elements convert to int.
template <class ARRAY> std::vector<int> Items(const ARRAY& a)
{
    std::vector<int> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(int(a[i]));
    return v;
}

std::vector<std::string> Forward(const CStringList& l)
{
    std::vector<std::string> v;
    // GetNext returns the element at pos and moves pos on; after the tail pos is null, which ends
    // the loop. An empty list starts with null and gives an empty vector.
    for (POSITION pos = l.GetHeadPosition(); pos;)
        v.push_back(std::string(l.GetNext(pos)));
    return v;
}

std::vector<std::string> Backward(const CStringList& l)
{
    std::vector<std::string> v;
    for (POSITION pos = l.GetTailPosition(); pos;)
        v.push_back(std::string(l.GetPrev(pos)));
    return v;
}

// Only CInvalidArgException counts. Another exception type passes through and fails the test, and
// a call that does not throw gives false.
template <class F> bool ThrowsInvalidArg(F f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        // The exception was caught by pointer, and Delete is how such an exception is disposed of.
        e->Delete();
        return true;
    }
    return false;
}

} // namespace

TEST(ArrayTest, TableOfEdits)
{
    struct Case {
        const char* name;
        std::function<void(CDWordArray&)> edit;
        std::vector<int> expected;
    };
    // Each edit starts from 1, 2, 3. Inserting two 9s at index 5 first fills indexes 3 and 4 with
    // zeros, giving seven elements. Inserting the array into itself at 1 puts 1, 2, 3 before the
    // old 2. FreeExtra drops spare room, so the Add after it must reallocate while its argument
    // comes from the same array.
    const std::vector<Case> cases = {
        { "insert at head", [](CDWordArray& a) { a.InsertAt(0, 9); }, { 9, 1, 2, 3 } },
        { "insert at end", [](CDWordArray& a) { a.InsertAt(3, 9); }, { 1, 2, 3, 9 } },
        { "insert past end grows", [](CDWordArray& a) { a.InsertAt(5, 9, 2); }, { 1, 2, 3, 0, 0, 9, 9 } },
        { "insert several in middle", [](CDWordArray& a) { a.InsertAt(1, 7, 3); }, { 1, 7, 7, 7, 2, 3 } },
        { "remove head", [](CDWordArray& a) { a.RemoveAt(0); }, { 2, 3 } },
        { "remove tail", [](CDWordArray& a) { a.RemoveAt(2); }, { 1, 2 } },
        { "remove run", [](CDWordArray& a) { a.RemoveAt(0, 3); }, {} },
        { "set at grow", [](CDWordArray& a) { a.SetAtGrow(5, 6); }, { 1, 2, 3, 0, 0, 6 } },
        { "set at grow inside", [](CDWordArray& a) { a.SetAtGrow(1, 6); }, { 1, 6, 3 } },
        { "shrink", [](CDWordArray& a) { a.SetSize(1); }, { 1 } },
        { "grow", [](CDWordArray& a) { a.SetSize(5, 2); }, { 1, 2, 3, 0, 0 } },
        { "append self", [](CDWordArray& a) { a.Append(a); }, { 1, 2, 3, 1, 2, 3 } },
        { "insert self", [](CDWordArray& a) { a.InsertAt(1, &a); }, { 1, 1, 2, 3, 2, 3 } },
        { "add element of self", [](CDWordArray& a) { a.FreeExtra(); a.Add(a[0]); }, { 1, 2, 3, 1 } },
        { "remove all", [](CDWordArray& a) { a.RemoveAll(); }, {} },
    };
    for (const Case& c : cases) {
        CDWordArray a;
        a.Add(1);
        a.Add(2);
        a.Add(3);
        c.edit(a);
        EXPECT_EQ(Items(a), c.expected) << c.name;
        // An empty result expects -1, so the upper bound is always one less than the size.
        EXPECT_EQ(a.GetUpperBound(), INT_PTR(c.expected.size()) - 1) << c.name;
    }
}

TEST(ArrayTest, BadIndexesThrowInsteadOfReachingOutside)
{
    CPtrArray a;
    // The array's own address serves as a recognisable value for the check at the end.
    a.Add(&a);
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(1); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a[-1] = nullptr; }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(5, nullptr); }));
    // The start is valid, but two elements are asked for and only one exists.
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(0, 2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(-1); }));
    // The cast chooses the overload that takes an element; a bare nullptr would also fit the one
    // that takes an array.
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.InsertAt(-1, (void*) nullptr); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetSize(-1); }));
    bool outOfMemory = false;
    try {
        a.SetSize(std::numeric_limits<INT_PTR>::max());  // more bytes than an address space has
    } catch (CMemoryException* e) {
        outOfMemory = true;
        e->Delete();
    }
    EXPECT_TRUE(outOfMemory);
    // None of the failed calls above may have changed the array.
    EXPECT_EQ(a.GetSize(), 1);
    EXPECT_EQ(a.GetAt(0), &a);
}

TEST(ArrayTest, ElementsWithStateAreKeptThroughGrowth)
{
    CStringArray a;
    for (int i = 0; i < 300; ++i) {
        CString s;
        s.Format("item %d", i);
        a.Add(s);
    }
    a.InsertAt(0, "first");
    a.RemoveAt(100, 50);
    a.Add(a[0]);  // the element lives in the array being grown
    // 300 added, one inserted and 50 removed leave 251, and the last Add makes 252. The insertion
    // shifted everything by one, so indexes 100 to 149 held "item 99" to "item 148", and "item
    // 149" now follows "item 98".
    ASSERT_EQ(a.GetSize(), 252);
    EXPECT_STREQ(a[0], "first");
    EXPECT_STREQ(a[99], "item 98");
    EXPECT_STREQ(a[100], "item 149");
    EXPECT_STREQ(a[251], "first");
    CStringArray b;
    b.Copy(a);
    // The copy has its own elements, so changing one must not show in the source.
    b[0] = "changed";
    EXPECT_STREQ(a[0], "first");
    EXPECT_EQ(b.GetData()[1], a.GetAt(1));
}

TEST(ListTest, PositionsWalkBothWaysAndSurviveEdits)
{
    CStringList l;
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    POSITION b = l.AddTail("b");
    l.AddHead("a");
    POSITION d = l.AddTail("d");
    l.InsertBefore(d, "c");
    l.InsertAfter(d, "e");
    l.InsertBefore(nullptr, "0");  // null: at the head
    l.InsertAfter(nullptr, "f");   // null: at the tail
    EXPECT_EQ(Forward(l), (std::vector<std::string>{ "0", "a", "b", "c", "d", "e", "f" }));
    EXPECT_EQ(Backward(l), (std::vector<std::string>{ "f", "e", "d", "c", "b", "a", "0" }));
    EXPECT_EQ(l.GetCount(), 7);
    // The position was taken before the later insertions and still names the same element.
    EXPECT_STREQ(l.GetAt(b), "b");

    l.SetAt(b, "B");
    // The position d is dead after this; b, which names another element, stays usable.
    l.RemoveAt(d);
    EXPECT_STREQ(l.RemoveHead(), "0");
    EXPECT_STREQ(l.RemoveTail(), "f");
    EXPECT_EQ(Forward(l), (std::vector<std::string>{ "a", "B", "c", "e" }));
    EXPECT_STREQ(l.GetHead(), "a");
    EXPECT_STREQ(l.GetTail(), "e");

    EXPECT_EQ(l.Find("c"), l.FindIndex(2));
    EXPECT_EQ(l.Find("a", l.GetHeadPosition()), nullptr);  // search starts after the position
    EXPECT_EQ(l.Find("zz"), nullptr);
    // The list has four elements, so 4 is just past the end; a bad index here gives null and does
    // not throw.
    EXPECT_EQ(l.FindIndex(4), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);

    // Removing the current element while walking the list.
    for (POSITION pos = l.GetHeadPosition(); pos;) {
        POSITION cur = pos;
        // GetNext has to run first: it moves pos off the element that may be removed, while cur
        // still names it. Each string has length 1, so only "e" is kept.
        if (l.GetNext(pos).GetLength() == 1 && l.GetAt(cur) != "e")
            l.RemoveAt(cur);
    }
    EXPECT_EQ(Forward(l), (std::vector<std::string>{ "e" }));

    CStringList other;
    other.AddTail("x");
    other.AddTail("y");
    l.AddHead(&other);
    // The list is both source and target, so the copy must stop at the original tail: three
    // elements become six, not an endless run.
    l.AddTail(&l);
    EXPECT_EQ(Forward(l), (std::vector<std::string>{ "x", "y", "e", "x", "y", "e" }));
    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetTailPosition(), nullptr);
}

TEST(ListTest, EmptyListAndNullPositionThrow)
{
    CPtrList l;
    // GetNext updates its argument, so it needs a variable and not a literal null.
    POSITION none = nullptr;
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetNext(none); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveAt(nullptr); }));
    EXPECT_TRUE(l.IsEmpty());
}

TEST(MapTest, IterationVisitsEveryKeyOnce)
{
    CMapStringToPtr m;
    m.InitHashTable(7);  // few buckets: long chains
    std::set<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        CString key;
        key.Format("key%d", i);
        // Values start at 1, so no entry holds null: "key0" has 1 and "key199" has 200.
        m[key] = reinterpret_cast<void*>(INT_PTR(i + 1));
        expected.insert(std::string(key));
    }
    m.SetAt("key5", reinterpret_cast<void*>(INT_PTR(500)));  // replaces, does not add
    EXPECT_EQ(m.GetCount(), 200);

    // A multiset keeps repeats. Comparing as sets finds missing or foreign keys, and comparing the
    // sizes finds a key visited twice.
    std::multiset<std::string> seen;
    POSITION pos = m.GetStartPosition();
    while (pos) {
        CString key;
        void* value;
        m.GetNextAssoc(pos, key, value);
        seen.insert(std::string(key));
        // Skips the three letters of "key" to get the number back; key 5 is the exception, as its
        // value was replaced by 500.
        int n = atoi(static_cast<LPCSTR>(key) + 3);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(value), n == 5 ? 500 : n + 1);
    }
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), expected);
    EXPECT_EQ(seen.size(), expected.size());

    m.InitHashTable(101);  // rehash keeps the entries
    void* v = nullptr;
    EXPECT_TRUE(m.Lookup("key199", v));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(v), 200);
    EXPECT_EQ(CMapStringToPtr().GetStartPosition(), nullptr);
}

TEST(MapTest, RemoveKeyBetweenLookups)
{
    CMapStringToString m(10);
    const char* keys[] = { "alpha", "beta", "gamma", "delta", "epsilon" };
    for (const char* k : keys)
        m.SetAt(k, CString(k) + "!");
    CString value;
    EXPECT_TRUE(m.RemoveKey("gamma"));
    EXPECT_FALSE(m.RemoveKey("gamma"));
    EXPECT_FALSE(m.Lookup("gamma", value));
    EXPECT_TRUE(m.Lookup("delta", value));
    EXPECT_STREQ(value, "delta!");
    EXPECT_TRUE(m.RemoveKey("alpha"));
    EXPECT_TRUE(m.Lookup("epsilon", value));
    // Five keys less "gamma" and "alpha"; the failed second removal did not count.
    EXPECT_EQ(m.GetCount(), 3);

    // Removing the entry just returned while iterating.
    POSITION pos = m.GetStartPosition();
    int visited = 0;
    while (pos) {
        CString k, val;
        m.GetNextAssoc(pos, k, val);
        // GetNextAssoc has already moved pos to the next entry, so removing the one just returned
        // does not break the walk.
        EXPECT_TRUE(m.RemoveKey(k));
        ++visited;
    }
    EXPECT_EQ(visited, 3);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.RemoveKey("beta"));
    m.RemoveAll();
    // The map must still work after RemoveAll; operator[] adds the missing key.
    m["again"] = "yes";
    EXPECT_TRUE(m.Lookup("again", value));
}

TEST(MapTest, IntegerAndPointerKeys)
{
    CMapWordToPtr byWord;
    for (WORD w = 0; w < 64; ++w)
        byWord[w] = reinterpret_cast<void*>(INT_PTR(w) * 2);
    void* p;
    EXPECT_TRUE(byWord.Lookup(63, p));
    EXPECT_EQ(reinterpret_cast<INT_PTR>(p), 126);
    EXPECT_FALSE(byWord.Lookup(64, p));

    int a = 0, b = 0;
    CMapPtrToWord byPtr;
    byPtr[&a] = 1;
    byPtr[&b] = 2;
    WORD w = 0;
    EXPECT_TRUE(byPtr.Lookup(&b, w));
    EXPECT_EQ(w, 2);

    CMap<int, int, CString, const CString&> tmpl;
    // A negative key must still hash to a valid bucket.
    tmpl[-7] = "minus seven";
    CString s;
    EXPECT_TRUE(tmpl.Lookup(-7, s));
    EXPECT_STREQ(s, "minus seven");

    CList<int, int> ints;
    ints.AddTail(1);
    ints.AddTail(2);
    EXPECT_EQ(ints.GetTail(), 2);
    CArray<CPoint, CPoint> points;
    points.Add(CPoint(1, 2));
    EXPECT_EQ(points[0].y, 2);
}
