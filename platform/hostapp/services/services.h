// Internal declarations of the services module.
#pragma once

#include "comobj.h"

#include <host/blockqueue.h>
#include <host/commmethod.h>
#include <host/configstore.h>
#include <host/eventmgr.h>
#include <host/inventory.h>

namespace svc {

// Object makers of the class factories (each answers one new reference).
IUnknown* CreateEventManager();
IUnknown* CreateConfigStore();
IUnknown* CreateInventory();
IUnknown* CreateQueueObject(REFIID iid);   // queue, writer or reader by the IID asked for
IUnknown* CreateTelnetMethod();
IUnknown* CreateRawTcpMethod();
IUnknown* CreateLoopbackMethod();

// Data blocks on the process heap (the contract of host/README.md).
CommDataBlock* AllocBlock();
void FreeBlock(CommDataBlock* block);

// A text that lives as long as the process: lParam of posted messages.
const char* InternText(const char* text);

}  // namespace svc
