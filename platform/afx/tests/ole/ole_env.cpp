// OLE is initialised once for the whole test program, on its main thread.
#include <gtest/gtest.h>

#include "afx/ole.h"

#include <cstdio>

namespace {
class OleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
  void TearDown() override { AfxOleTerm(); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new OleEnvironment);
}  // namespace

// The verdict is RUN_ALL_TESTS's. The process then ends at once: under Wine its
// exit after OLE has been used was seen to hang now and then in module
// detach, after every test had passed.
int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  ::TerminateProcess(::GetCurrentProcess(), UINT(rc));
  return rc;
}
