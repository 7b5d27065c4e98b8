// Shared helpers of the services tests: those of the test-support library
// (COM creation of the registered classes, data blocks, programs, files).
#pragma once

#include <host/blockqueue.h>
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/eventmgr.h>
#include <host/inventory.h>

#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <string>

using orvatest::BlockText;
using orvatest::Create;
using orvatest::FreeTestBlock;
using orvatest::RunProgram;
using orvatest::TempPath;
using orvatest::TextBlock;
