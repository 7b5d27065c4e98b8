// OLE is initialised once for the whole test program, on its main thread.
#include <gtest/gtest.h>

#include "afx/ole.h"

namespace {
class OleEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
  void TearDown() override { AfxOleTerm(); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new OleEnvironment);
}  // namespace
