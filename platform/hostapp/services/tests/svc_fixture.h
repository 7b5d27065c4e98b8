// Shared helpers of the services tests: COM creation of the registered classes.
#pragma once

#include <host/blockqueue.h>
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/eventmgr.h>
#include <host/inventory.h>

#include <gtest/gtest.h>

#include <string>

// Creates a class of orvasvc.dll through COM (the DLL is registered by main).
template <class T>
T* Create(const CLSID& clsid, const IID& iid)
{
    T* p = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    EXPECT_EQ(hr, S_OK);
    return p;
}

// A new data block holding text.
CommDataBlock* TextBlock(const std::string& text);
std::string BlockText(const CommDataBlock* b);
void FreeTestBlock(CommDataBlock* b);

// Runs a program of the prefix and answers its exit code (-1 when it did not start).
int RunProgram(const std::string& commandLine, DWORD timeoutMs = 60000);

// A file name in the test's temporary folder.
std::string TempPath(const std::string& name);
