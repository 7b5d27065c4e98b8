/*
 * Checks that a DLL and this program share one C++ runtime: an exception thrown there is caught
 * here by its type, and memory allocated there is freed here.
 */
#include "thrower.h"
#include <gtest/gtest.h>
#include <windows.h>
#include <stdexcept>
#include <thread>

TEST(Runtime, ExceptionCrossesModuleBoundary) {
  try {
    rt_throw("from the module");
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "from the module");
  }
}

TEST(Runtime, ContainersCrossModuleBoundary) {
  auto v = rt_make(30);
  ASSERT_EQ(v.size(), 30u);
  // Letters repeat after 26: 27 % 26 = 1, hence 'b'.
  EXPECT_EQ(v[27], std::string(100, 'b'));
  v.clear();  // freed by this module's side of the same shared runtime
}

TEST(Runtime, PosixThreadsWork) {
  int x = 0;
  std::thread t([&] { x = 42; });
  t.join();
  EXPECT_EQ(x, 42);
}

TEST(Runtime, RuntimeIsSharedNotStatic) {
  EXPECT_NE(GetModuleHandleA("libstdc++-6.dll"), nullptr);
  EXPECT_NE(GetModuleHandleA("libgcc_s_dw2-1.dll"), nullptr);
}
