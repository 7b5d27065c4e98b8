// Control wrappers whose members take more than one message, on real controls.
#include "hookfixture.h"
#include "resource.h"

namespace {

// The controls are children of one modeless host and are checked by return values and read-backs,
// with no test hook installed.
TEST(ControlsTest, CreatedControlsAnswerThroughTheirWrappers) {
  CDialog host(IDD_EDITONLY);
  ASSERT_TRUE(host.Create(IDD_EDITONLY));

  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, CRect(0, 0, 200, 80), &host, 2001));
  edit.SetWindowText("first\r\nsecond line\r\nx");
  EXPECT_EQ(edit.GetLineCount(), 3);
  char line[32];
  // Lines count from 0, so 1 is "second line", 11 characters. The buffer starts uninitialised, so
  // the string compare below holds only if GetLine adds a terminator when there is room.
  EXPECT_EQ(edit.GetLine(1, line, sizeof line), 11);
  EXPECT_STREQ(line, "second line");
  char tiny[4];
  EXPECT_EQ(edit.GetLine(1, tiny, sizeof tiny), 4);  // cut to the buffer, no terminator room
  edit.SetSel(0, 5);
  int a = -1, b = -1;
  edit.GetSel(a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 5);

  CComboBox combo;
  // Without CBS_SORT the items keep the order they were added in, so "alpha" stays at index 0.
  ASSERT_TRUE(combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 90, 200, 200), &host, 2002));
  combo.AddString("alpha");
  int i = combo.AddString("a rather longer item");
  int data = 7;
  combo.SetItemDataPtr(i, &data);
  CString text;
  combo.GetLBText(i, text);
  EXPECT_STREQ(text, "a rather longer item");
  EXPECT_EQ(combo.GetItemDataPtr(i), &data);
  EXPECT_EQ(combo.FindStringExact(-1, "ALPHA"), 0);

  CSpinButtonCtrl spin;
  ASSERT_TRUE(spin.Create(WS_VISIBLE | UDS_SETBUDDYINT, CRect(210, 0, 230, 20), &host, 2003));
  // With UDS_SETBUDDYINT the spin writes its position into its buddy, so the checks on the edit's
  // text come before this.
  spin.SetBuddy(&edit);
  EXPECT_EQ(spin.GetBuddy()->GetSafeHwnd(), edit.m_hWnd);
  // 100000 and the later 70000 don't fit the 16 bits of the older range and position messages.
  spin.SetRange32(-5, 100000);
  int lo = 0, hi = 0;
  spin.GetRange32(lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 100000);
  spin.SetPos32(70000);
  EXPECT_EQ(spin.GetPos32(), 70000);

  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 210, 300, 300), &host, 2004));
  EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 100), 0);
  EXPECT_EQ(list.InsertColumn(1, "Value", LVCFMT_LEFT, 100), 1);
  EXPECT_EQ(list.InsertItem(0, "row"), 0);
  CString longText('v', 700);
  EXPECT_TRUE(list.SetItemText(0, 1, longText));
  EXPECT_EQ(list.GetItemText(0, 1), longText);
  EXPECT_TRUE(list.SetItemData(0, 0x1234));
  EXPECT_EQ(list.GetItemData(0), 0x1234u);
  EXPECT_TRUE(list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);

  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE, CRect(0, 310, 200, 325), &host, 2005));
  bar.SetRange(0, 100);
  bar.SetPos(42);
  EXPECT_EQ(bar.GetPos(), 42);
  bar.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 100);

  // Destroying the host destroys its child windows; the wrappers are still in scope, so their
  // cleared handles can be checked.
  host.DestroyWindow();
  EXPECT_EQ(edit.m_hWnd, nullptr);
  EXPECT_EQ(list.m_hWnd, nullptr);
}

}  // namespace
