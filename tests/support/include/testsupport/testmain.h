// The main of a Windows test program, as the host runs modules under Wine:
// COM in a single-threaded apartment on this thread, the servers registered
// with regsvr32 in the prefix, this program registered as a module so its
// strings are found by module key, the class library's dialog test hook.
#pragma once

#include <host/cvutil32.h>
#include <host/inventory.h>

class CFrameWnd;
class CMultiDocTemplate;
class CWinApp;

#include <functional>
#include <string>
#include <vector>

namespace orvatest {

struct TestMainOptions {
    std::vector<std::string> servers;          // must register, or the run ends with 1
    std::vector<std::string> optionalServers;  // registered when built beside the program
    const ModuleDescriptor* module = nullptr;  // this program, registered as a module
    bool winInit = false;                      // AfxWinInit and the common controls
    bool testHook = true;                      // answers modal dialogs and message boxes
    std::function<bool()> setUp;               // after the above; false ends the run with 1
    std::function<void()> tearDown;            // after the tests
    // Ends the process right after the verdict: for programs whose exit under
    // Wine may wait on the system's own threads.
    bool exitAtOnce = false;
};

// Runs every test; answers the program's exit code.
int RunTests(int argc, char** argv, const TestMainOptions& options);

// The host's main window for session windows: main becomes the application's
// main window, is shown and gets the host's status bar (g_hMainStatusBar).
// False when main has no window.
bool ShowMainWindow(CFrameWnd* main);
// Loads a personality module of the bin directory ("vtemul.dll") and adds the
// template of its document, frame and view classes to app; null when the
// module or its entry is missing.
CMultiDocTemplate* AddPersonalityTemplate(CWinApp& app, const char* module);
// Destroys the status bar and the main window.
void CloseMainWindow();

// Gives a session document the host's module inventory, as the host does
// before it opens a session file: without it the session finds no methods.
template <class Doc>
void GiveInventory(Doc* doc)
{
    IInventoryManager2* inventory = nullptr;
    CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                     reinterpret_cast<void**>(&inventory));
    doc->SetInventoryManager(inventory);
    if (inventory)
        inventory->Release();
}

}  // namespace orvatest
