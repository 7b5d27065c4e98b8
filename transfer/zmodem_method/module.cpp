// zmodem.dll: the module's identity, class factory and exports.
#include "xferzmodem.h"

#include <modstart.h>
#include <xferob.h>

namespace {
// One class ID ties the object factory to the module descriptor, while the exports forward to the
// shared transfer code.
const CLSID CLSID_ZmodemTransfer = {0xE2D06470, 0x15C0, 0x11CE, {0x87, 0x74, 0x00, 0x00, 0xC0, 0xA7, 0x24, 0x8B}};
// Constructing this static registers the factory with MFC; FALSE lets one loaded module serve
// several objects.
COleObjectFactory g_factory(CLSID_ZmodemTransfer, RUNTIME_CLASS(CXferOb), FALSE, nullptr);
}  // namespace

extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_ZmodemTransfer, "TransferZMODEM", "TransferMethod\\ZMODEM",
                                                    "ZMODEM file transfer method", -1, "TransferMethod\\ZMODEM", 0};

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* out)
{
    return XferDllGetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow()
{
    return XferDllCanUnloadNow();
}
