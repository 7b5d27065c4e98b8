#include <gtest/gtest.h>
#include "vt420_core.h"
TEST(Smoke, Hello) { scan420::Vt420Core c; c.Receive("hi", 2); EXPECT_EQ(c.RowText(0).substr(0,2), "hi"); }
