// The macro tests run as the host runs sessions: the services and the
// optional components registered, COM in a single-threaded apartment on the
// UI thread, a host application object whose answers the tests set.
#include "macro_fixture.h"

#include <afx/testhook.h>
#include <host/cvutil32.h>
#include <modstart.h>

#include <fstream>
#include <functional>
#include <sstream>

// This id names the test program as a module of its own; the descriptor below points to it, and
// main registers and unregisters that same descriptor.
ORVA_GUID(CLSID_MacroTestPersonality, 0x7D3A51E2, 0x96B4, 0x4C3F, 0xA1, 0x0E, 0x5B, 0x22, 0x83, 0x6C, 0x41, 0x9D);

// A const object at namespace scope has internal linkage by default; extern gives this one a
// symbol that other translation units can link to.
extern const ModuleDescriptor g_moduleDescriptor = {
    &CLSID_MacroTestPersonality, "MTEST", "Personality\\MTEST", "Macro test personality", -1, "Personality\\MTEST", 0};

CMacroTestHost theHost;

// MFC builds each call from this table, so the types listed must match the C++ signatures: a BSTR
// argument arrives as LPCTSTR, and the long from DocState goes back as VT_I4. A mismatch would not
// be caught by the compiler.
BEGIN_DISPATCH_MAP(CProbe, CCmdTarget)
    DISP_FUNCTION(CProbe, "Note", Note, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION(CProbe, "Send", Send, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION(CProbe, "DocState", DocState, VT_I4, VTS_NONE)
END_DISPATCH_MAP()

void CProbe::Send(LPCTSTR text)
{
    // With no document the text is dropped silently. lstrlenA leaves out the terminating zero, so
    // Probe.Send "x" hands over exactly one byte.
    if (doc)
        doc->SendData(reinterpret_cast<BYTE*>(const_cast<char*>(text)), DWORD(lstrlenA(text)));
}

// Sends the two macro directories to the test's own temporary tree and leaves every other kind to
// the host; def matters only on that second path.
BOOL CMacroTestHost::GetDirectory(CString& out, int kind, LPCSTR def)
{
    if (kind == HOSTDIR_USER_MACROS)
        out = UserDir().c_str();
    else if (kind == HOSTDIR_WORKGROUP_MACROS)
        out = WorkgroupDir().c_str();
    else
        return CHostApp::GetDirectory(out, kind, def);
    return TRUE;
}

// The directory is made once, on the first call, by the initialiser of the static. The process id
// in its name keeps two test programs running at the same time out of each other's files.
std::string TempDir()
{
    static std::string dir = [] {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        std::string d = std::string(temp) + "orvamacro_" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(d.c_str(), nullptr);
        return d;
    }();
    return dir;
}

// Called again for each request: CreateDirectoryA simply fails when the directory exists, and its
// result is not looked at, so the path comes back the same each time.
static std::string SubDir(const char* name)
{
    std::string d = TempDir() + name + "\\";
    CreateDirectoryA(d.c_str(), nullptr);
    return d;
}

std::string UserDir() { return SubDir("user"); }
std::string WorkgroupDir() { return SubDir("workgroup"); }

std::string WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the path is returned. Binary mode keeps \r\n as it stands, which the byte comparisons
    // need.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

// Drains the queue first and tests done() afterwards, so the condition is checked at least once
// even with ms at 0.
bool PumpUntil(const std::function<bool()>& done, DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (done())
            return true;
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        if (GetTickCount() - start >= ms)
            return false;
        // Waits at most 5 ms, because another thread may make done() true without posting a
        // message here.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

void PumpFor(DWORD ms)
{
    // The condition never holds, so the loop ends by time alone.
    PumpUntil([] { return false; }, ms);
}

// ---- The session ------------------------------------------------------------------------------

MacroSession::MacroSession(const std::string& extra, bool connect)
{
    // Numbers the session files within this process (session1.cvw, session2.cvw), so sessions that
    // overlap do not share one.
    static int count = 0;
    path = WriteFile(TempDir() + "session" + std::to_string(++count) + ".cvw",
                     "[Session Settings]\r\nCommunication Method=Loopback\r\n" + extra);
    frame = new CMacroFrame;
    frame->Create(nullptr, "Macro session", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300));
    view = new CMacroView;
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), frame, AFX_IDW_PANE_FIRST, nullptr);
    doc = new CMacroDoc;
    doc->AddView(view);
    // The probe is tied to the document and named in the engine before the document opens, so a
    // macro run from then on can already find it. GetIDispatch(FALSE) adds no reference here; the
    // probe is a member and lives as long as the session object.
    probe.doc = doc;
    if (ISessionScript* engine = doc->GetCreateScript())
        engine->AddNamedItem("Probe", probe.GetIDispatch(FALSE));
    doc->SetStartupMode(connect ? STARTUP_CONNECT : STARTUP_NONE, FALSE);
    // Without connect, opened says only that the file was opened. With it, the connection must
    // also come up within five seconds, and messages are dispatched during the wait.
    opened = doc->OnOpenDocument(path.c_str()) &&
             (!connect || PumpUntil([&] { return doc->IsConnected() != FALSE; }, 5000));
}

MacroSession::~MacroSession()
{
    Close();
    if (view && view->GetSafeHwnd())
        view->DestroyWindow();
    // CMacroDoc clears m_bAutoDelete, so closing does not delete the object and it is deleted
    // here, after the view attached to it has gone.
    delete doc;
    if (frame && frame->GetSafeHwnd())
        frame->DestroyWindow();
    RemoveFile(path);
}

void MacroSession::InitialUpdate()
{
    view->SendMessage(WM_INITIALUPDATE);
}

ILoopbackControl* MacroSession::Loopback()
{
    // The event carries the address of loop, and the handler stores the control there. It is asked
    // for once and kept until Close releases it; if nobody answers, loop stays null and the next
    // call asks again.
    if (!loop && doc->GetEventManager())
        FireNamedEvent(doc->GetEventManager(), LOOPBACK_EVENT_GETCONTROL, EVENTWORD(&loop));
    return loop;
}

std::string MacroSession::Sent()
{
    ILoopbackControl* control = Loopback();
    if (!control)
        return std::string();
    BYTE bytes[4096];
    DWORD total = 0;
    control->GetSent(bytes, sizeof bytes, &total);
    // total can exceed the buffer, so the length is capped: 5000 bytes sent give the first 4096.
    return std::string(reinterpret_cast<char*>(bytes), total < sizeof bytes ? total : sizeof bytes);
}

// May be called repeatedly, as the destructor does after a test's own Close: loop is nulled once
// released, and a document already closing is not closed again.
void MacroSession::Close()
{
    if (loop) {
        loop->Release();
        loop = nullptr;
    }
    if (doc && doc->GetDocState() != DOCSTATE_CLOSING)
        doc->OnCloseDocument();
}

// ---- Components left out --------------------------------------------------------------------

AbsentClass::AbsentClass(REFCLSID clsid)
{
    // COM looks at class objects registered in the process before it loads a server from the
    // registry, so creating this class ends in the refusal below until the cookie is revoked.
    CoRegisterClassObject(clsid, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
}

AbsentClass::~AbsentClass() { CoRevokeClassObject(cookie); }

// Hands out the pointer without counting it: AddRef and Release return constants, and the object's
// scope alone decides how long it lives.
STDMETHODIMP AbsentClass::QueryInterface(REFIID iid, void** out)
{
    *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
}

STDMETHODIMP AbsentClass::CreateInstance(IUnknown*, REFIID, void** out)
{
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

// ---- main -------------------------------------------------------------------------------------

static int RunProgram(const char* commandLine)
{
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi;
    // CreateProcessA takes a non-const command line, hence the copy.
    std::string cmd = commandLine;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    // Stays -1 if the program has not ended after 60 seconds, so the caller sees a time-out as a
    // failure.
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return int(code);
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Both servers must register before any test runs; the first non-zero exit code ends the
    // program with 1.
    for (const char* server : {"orvasvc.dll", "orvacomp.dll"})
        if (int reg = RunProgram((std::string("regsvr32 /s ") + server).c_str())) {
            fprintf(stderr, "regsvr32 %s failed: %d\n", server, reg);
            return 1;
        }
    // Needs the apartment entered above. The result is not checked: on failure inventory is null,
    // and GetInventoryManager hands that out.
    CoCreateInstance(CLSID_InventoryManager, nullptr, CLSCTX_INPROC_SERVER, IID_IInventoryManager2,
                     reinterpret_cast<void**>(&theHost.inventory));
    RegisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    AfxTestHook::Install();
    int r = RUN_ALL_TESTS();
    AfxTestHook::Uninstall();
    UnregisterModule(1, &g_moduleDescriptor, GetModuleHandleA(nullptr));
    // The interface has to be released before CoUninitialize, which may unload the server behind
    // it.
    if (theHost.inventory)
        theHost.inventory->Release();
    theHost.inventory = nullptr;
    CoUninitialize();
    return r;
}
