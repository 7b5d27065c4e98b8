// A fixture that installs the test hook around each test and checks that
// every queued answer was used.
#pragma once
#include <afxdlgs.h>
#include <afx/testhook.h>
#include <gtest/gtest.h>

class HookedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxTestHook::Reset();
    AfxTestHook::SetTimeout(3000);
    AfxTestHook::Install();
  }
  void TearDown() override {
    EXPECT_EQ(AfxTestHook::PendingAnswers(), 0u) << "answers left unused";
    AfxTestHook::Uninstall();
    AfxTestHook::Reset();
  }
  static std::vector<AfxTestRecord> Records() { return AfxTestHook::Records(); }
};
