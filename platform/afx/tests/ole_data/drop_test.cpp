// A drop target driven through its IDropTarget, as OLE drives it in a drag.
#include <gtest/gtest.h>

#include <string>

#include "afx/ole.h"
#include "afx/wnd.h"
#include "data_util.h"

namespace {

// A drop target that accepts text, copying with Control and moving otherwise.
class CTextDrop : public COleDropTarget {
 public:
  std::string dropped;
  CPoint lastPoint;
  int leaves = 0;
  DROPEFFECT OnDragEnter(CWnd*, COleDataObject* p, DWORD keys, CPoint pt) override { return Effect(p, keys, pt); }
  DROPEFFECT OnDragOver(CWnd*, COleDataObject* p, DWORD keys, CPoint pt) override { return Effect(p, keys, pt); }
  void OnDragLeave(CWnd*) override { ++leaves; }
  BOOL OnDrop(CWnd*, COleDataObject* p, DROPEFFECT, CPoint) override {
    HGLOBAL h = p->GetGlobalData(CF_TEXT);
    if (!h) return FALSE;
    dropped = GlobalText(h);
    GlobalFree(h);
    return TRUE;
  }
  DROPEFFECT Effect(COleDataObject* p, DWORD keys, CPoint pt) {
    lastPoint = pt;
    if (!p->IsDataAvailable(CF_TEXT)) return DROPEFFECT_NONE;
    return (keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
  }
};

TEST(OleDropTarget, ForwardsTheDragToItsOverridesInClientCoordinates) {
  HWND hWnd = CreateWindowExA(0, "STATIC", "drop", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  {
    CTextDrop target;
    target.m_hWnd = hWnd;  // as Register leaves it, without OLE's registration
    IDropTarget* dt = nullptr;
    ASSERT_EQ(target.InternalQueryInterface(&IID_IDropTarget, reinterpret_cast<void**>(&dt)), S_OK);

    COleDataSource* src = new COleDataSource;
    src->CacheGlobalData(CF_TEXT, TextGlobal("dragged text"));
    IDataObject* data = nullptr;
    ASSERT_EQ(src->InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);

    POINT origin = {0, 0};
    ClientToScreen(hWnd, &origin);
    POINTL at = {origin.x + 10, origin.y + 20};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(dt->DragEnter(data, MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_MOVE);
    EXPECT_EQ(target.lastPoint.x, 10);
    EXPECT_EQ(target.lastPoint.y, 20);
    effect = DROPEFFECT_COPY;  // the source allows copying only
    ASSERT_EQ(dt->DragOver(MK_LBUTTON, at, &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(dt->Drop(data, MK_CONTROL, at, &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_COPY);
    EXPECT_EQ(target.dropped, "dragged text");
    EXPECT_EQ(target.leaves, 0);

    // An empty source is refused, and the drag ends with a leave.
    COleDataSource empty;
    IDataObject* none = nullptr;
    empty.InternalQueryInterface(&IID_IDataObject, reinterpret_cast<void**>(&none));
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(dt->Drop(none, 0, at, &effect), S_OK);
    EXPECT_EQ(effect, (DWORD)DROPEFFECT_NONE);
    EXPECT_EQ(target.leaves, 1);
    none->Release();

    data->Release();
    src->InternalRelease();
    dt->Release();
  }
  DestroyWindow(hWnd);
}

// The whole path: a window's registered drop target receives a real OLE drag
// from a data source, and Revoke takes the registration away.
TEST(OleDropTarget, ReceivesARealDragOnItsRegisteredWindow) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "OleDropTestWindow";
  RegisterClassA(&wc);  // (a static control is transparent to hit tests)
  CWnd wnd;
  HWND hWnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "target", WS_POPUP | WS_VISIBLE, 200, 200, 200, 200,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  ASSERT_TRUE(wnd.Attach(hWnd));
  CTextDrop target;
  ASSERT_TRUE(target.Register(&wnd));
  EXPECT_EQ(target.m_pWnd, &wnd);

  SetCursorPos(300, 300);
  // Let the window be shown before the drag looks for it.
  for (DWORD until = GetTickCount() + 300; GetTickCount() < until;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(10);
  }
  POINT cur = {300, 300};
  ASSERT_EQ(WindowFromPoint(cur), hWnd);

  COleDataSource src;  // the caller's own: the drag does not end it
  src.CacheGlobalData(CF_TEXT, TextGlobal("dragged for real"));
  // No button is down, so the drag drops at once where the cursor is.
  EXPECT_EQ(src.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), (DROPEFFECT)DROPEFFECT_MOVE);
  EXPECT_EQ(target.dropped, "dragged for real");
  EXPECT_EQ(target.lastPoint.x, 100);  // the cursor in the window's client coordinates
  EXPECT_EQ(target.lastPoint.y, 100);
  EXPECT_EQ(src.m_dwRef, 1);

  target.Revoke();
  EXPECT_EQ(RevokeDragDrop(hWnd), DRAGDROP_E_NOTREGISTERED);
  DestroyWindow(wnd.Detach());
}

}  // namespace
