// xmodem.dll and ymodem.dll: the module's identity, class factory and exports.
// Built twice; ORVA_YMODEM_MODULE selects the YMODEM module.
#include "xymethod.h"

#include <modstart.h>
#include <xferob.h>

namespace {
#ifdef ORVA_YMODEM_MODULE
// COM clients create the object by this value, so it must stay fixed; the two ids differ, so both
// modules can be registered side by side.
const CLSID kClass = {0x85231942, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0x23, 0x84, 0x0D}};
// The preprocessor drops the unselected argument, so a YMODEM build never needs CXferXmodem
// declared.
#define XY_MODULE(x, y) y
#else
const CLSID kClass = {0x85231941, 0xD62F, 0x11CE, {0xA8, 0x56, 0x00, 0x00, 0xC0, 0xFF, 0x81, 0x33}};
#define XY_MODULE(x, y) x
#endif
// Both builds create the same CXferOb; the protocol is chosen in CreateXferImp.
COleObjectFactory g_factory(kClass, RUNTIME_CLASS(CXferOb), FALSE, nullptr);
}  // namespace

// A namespace-scope const has internal linkage by default; extern lets other source files link to
// it.
extern const ModuleDescriptor g_moduleDescriptor = {
    &kClass, XY_MODULE("TransferXMODEM", "TransferYMODEM"), XY_MODULE("TransferMethod\\XMODEM", "TransferMethod\\YMODEM"),
    XY_MODULE("XMODEM file transfer method", "YMODEM file transfer method"), -1,
    XY_MODULE("TransferMethod\\XMODEM", "TransferMethod\\YMODEM"), 0};

// Returns a new object on each call and keeps no pointer to it.
CXferImp* CreateXferImp()
{
    return new XY_MODULE(CXferXmodem, CXferYmodem);
}

extern const XferModuleInfo g_xferModuleInfo = {XY_MODULE("TransferMethod\\XMODEM", "TransferMethod\\YMODEM"),
                                                XY_MODULE("XMODEM", "YMODEM"), XY_MODULE(2021u, 2024u)};

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    return XferDllGetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow()
{
    return XferDllCanUnloadNow();
}
