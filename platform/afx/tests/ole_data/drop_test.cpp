// A drop target driven through its IDropTarget, as OLE drives it in a drag.
#include <gtest/gtest.h>

#include <string>

#include "afx/ole.h"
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

}  // namespace
