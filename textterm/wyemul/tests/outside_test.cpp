// A Wyse session in a host whose sessions show in an outside display target:
// the screen goes to the target (the host's view registry) under the target's
// id, and the session does not touch the keyboard's Caps Lock.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <host/components.h>
#include <host/hostapp.h>

#include <string>

#include "wyse_session.h"

namespace {

// The outside target: what the session hands it.
struct Target : IViewRegistry {
    // The host app returns this id as its registry cookie, so a call with another id counts as a
    // stray in otherIds.
    enum { kId = 5 };
    // added starts at -1, which differs from kId, so a session that never calls AddView fails the
    // test.
    int added = -1, sizes = 0, bells = 0, otherIds = 0;
    std::string text;   // characters of the cells put, in order

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // A null out pointer is refused before the write below; an unknown interface gets null and
        // E_NOINTERFACE.
        if (!out)
            return E_POINTER;
        *out = (iid == IID_IUnknown || iid == IID_IViewRegistry) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // The target is a static object, so the counts are constants and no Release can destroy it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Shared tail of the calls that carry an id: it counts a mismatch but still answers S_OK, so
    // the session carries on and the test reports the total at the end.
    HRESULT Seen(int id)
    {
        if (id != kId)
            ++otherIds;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RemoveView(int id) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE AddView(HWND, int id) override
    {
        // The id is stored, not passed to Seen, because the test compares it directly.
        added = id;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetScreenSize(int id, int, int, DWORD, int, int) override
    {
        ++sizes;
        return Seen(id);
    }
    HRESULT STDMETHODCALLTYPE PutCell(int id, DISPLAY_CELL_RECORD cell) override
    {
        text += char(cell.character);
        return Seen(id);
    }
    HRESULT STDMETHODCALLTYPE CellRunChanged(int id, DWORD, DWORD, DWORD, DWORD, DWORD, int, int) override
    {
        return Seen(id);
    }
    HRESULT STDMETHODCALLTYPE MoveCursor(int id, int, int) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE WordNotice(int id, int) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE SetCaret(int id, BOOL, BOOL, int) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE AreaChanged(int id, DWORD, DWORD, DWORD, int, int) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE EndUpdate(int id) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE RangeChanged(int id, int, int, DWORD, DWORD, DWORD, int, int) override
    {
        return Seen(id);
    }
    HRESULT STDMETHODCALLTYPE Bell(int id, int) override
    {
        ++bells;
        return Seen(id);
    }
    HRESULT STDMETHODCALLTYPE SetLineSize(int id, DWORD, DWORD) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE SetButtonData(int id, DWORD, DWORD, LPCSTR, LPCSTR) override { return Seen(id); }
    HRESULT STDMETHODCALLTYPE ByteWordNotice(int id, DWORD, int) override { return Seen(id); }
};
Target g_target;

class COutsideHostApp : public CHostApp {
public:
    COutsideHostApp() : CHostApp("wyemul outside test") {}
    int GetViewRegistryCookie() override { return Target::kId; }
    IViewRegistry* GetViewRegistry() override { return &g_target; }
};
COutsideHostApp theApp;

}  // namespace

TEST(WyseOutsideTarget, TheScreenGoesToTheTargetAndCapsLockStays)
{
    wysetest::Session s;
    ASSERT_NE(nullptr, s.view);
    EXPECT_EQ(int(Target::kId), g_target.added);
    EXPECT_GT(g_target.sizes, 0) << "the target was not given the screen's size";
    // Cells put while the session opened are dropped, so the comparison below sees the fed text
    // alone; bells is not reset and counts from the start.
    g_target.text.clear();
    std::string error;
    ASSERT_TRUE(sessionpipe::Feed(s.doc, "hello\x07", 5000, &error)) << error;
    EXPECT_EQ("hello", g_target.text);
    EXPECT_EQ(1, g_target.bells);
    EXPECT_EQ(0, g_target.otherIds);

    // The low bit of GetKeyState is the toggle state, the high bit whether the key is down.
    const SHORT caps = GetKeyState(VK_CAPITAL) & 1;
    // The sequence asks for the opposite of the present state: with caps 1 it sends ESC e' (off),
    // with 0 ESC e& (on). The literal is split because \x1b would otherwise take the e as another
    // hex digit.
    ASSERT_TRUE(sessionpipe::Feed(s.doc, (caps ? "\x1b" "e'" : "\x1b" "e&"), 5000, &error)) << error;
    // GetKeyState changes only as this thread takes key messages from its queue, so a simulated
    // key press would go unnoticed without this pumping.
    orvatest::PumpFor(300);
    EXPECT_EQ(caps, GetKeyState(VK_CAPITAL) & 1);
}

int main(int argc, char** argv) { return wysetest::RunSessionTests(argc, argv, theApp); }
