// The optional components through COM: the session script engine running
// macros on Wine's VBScript against our dispatch objects, macro editing and
// saving, the recorder writing a macro, the translator, and a component
// left unregistered.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <afxdisp.h>

#include <host/components.h>
#include <host/script.h>

#include "hostrun.h"

#include <testsupport/wintest.h>

namespace {

// An automation object the scripts call.
class CProbe : public CCmdTarget {
public:
    // MFC hands out an IDispatch for a CCmdTarget only after EnableAutomation, and the fixture
    // asks for one with GetIDispatch.
    CProbe() { EnableAutomation(); }
    // Counts calls of Add alone; Note leaves it as it is.
    long m_calls = 0;
    CString m_lastText;
    long Add(long a, long b)
    {
        ++m_calls;
        return a + b;
    }
    void Note(LPCTSTR text) { m_lastText = text; }
    DECLARE_DISPATCH_MAP()
};
// The quoted names are what a script calls. MFC passes the arguments by the types listed here, so
// these must agree with the C++ signatures: VT_I4 and VTS_I4 with long, VTS_BSTR with LPCTSTR. The
// compiler does not check this.
BEGIN_DISPATCH_MAP(CProbe, CCmdTarget)
    DISP_FUNCTION(CProbe, "Add", Add, VT_I4, VTS_I4 VTS_I4)
    DISP_FUNCTION(CProbe, "Note", Note, VT_EMPTY, VTS_BSTR)
END_DISPATCH_MAP()

template <class T>
T* Create(REFCLSID clsid, REFIID iid)
{
    // Any failure becomes a null pointer and the HRESULT is dropped, so a test that needs the code
    // calls CoCreateInstance itself. On success the caller owns the reference and must release it.
    T* p = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p));
    return SUCCEEDED(hr) ? p : nullptr;
}

class Components : public ::testing::Test {
protected:
    // Runs once, before the first test. COM has to be initialised on this thread before objects
    // are created, and the classes have to be registered for CoCreateInstance to find them.
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        ASSERT_TRUE(RegisterServer("orvacomp.dll"));
    }
    void SetUp() override
    {
        // Each test gets its own engine, so scripts and named objects from one test are not seen
        // by the next.
        engine = Create<ISessionScript>(CLSID_SessionScript, IID_ISessionScript);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(engine->Init(nullptr));
        // FALSE means that no reference is added for the caller, so there is none to release here.
        ASSERT_TRUE(engine->AddNamedItem("Probe", probe.GetIDispatch(FALSE)));
    }
    void TearDown() override
    {
        // gtest calls TearDown even when an assertion in SetUp failed, and the engine may then be
        // null.
        if (engine)
            engine->Release();
    }
    std::string LastError()
    {
        CString text;
        engine->GetLastErrorText(text);
        return (LPCSTR)text;
    }
    CProbe probe, late;   // outlive the engine, which holds them
    ISessionScript* engine = nullptr;
};

TEST_F(Components, MacroCallsNamedObjectsAndAnswers)
{
    IVBAScript* script = nullptr;
    // Tell uses Late, which is not registered yet. Loading must still succeed, because the name is
    // looked up only when that line runs.
    ASSERT_TRUE(engine->LoadText("Function Sum()\r\n  Sum = Probe.Add(2, 3) + Probe.Add(10, 0)\r\nEnd Function\r\n"
                                 "Sub Tell()\r\n  Late.Note \"from \" & Probe.Add(1, 1)\r\nEnd Sub\r\n",
                                 &script))
        << LastError();
    int result = 0;
    EXPECT_TRUE(script->RunMacro("Sum", 0, &result, 0, 0)) << LastError();
    // 2 + 3 and 10 + 0 give 5 and 10, which makes 15 from two calls of Add.
    EXPECT_EQ(result, 15);
    EXPECT_EQ(probe.m_calls, 2);
    // An object added after the script was loaded is visible to it too.
    ASSERT_TRUE(engine->AddNamedItem("Late", late.GetIDispatch(FALSE)));
    EXPECT_TRUE(script->RunMacro("tell", 0, &result, 0, 0)) << LastError();   // names without regard to case
    EXPECT_EQ(late.m_lastText, "from 2");
    EXPECT_FALSE(engine->AddNamedItem("bad name", late.GetIDispatch(FALSE)));
    script->Release();
}

TEST_F(Components, ErrorsNameTheLine)
{
    IVBAScript* script = nullptr;
    EXPECT_FALSE(engine->LoadText("Sub A()\r\n  If Then\r\nEnd Sub\r\n", &script));
    // Compares just the first seven characters, the line number, as the rest of the text is not
    // fixed by this test.
    EXPECT_EQ(LastError().compare(0, 7, "line 2:"), 0) << LastError();
    EXPECT_FALSE(engine->LoadText("Sub Open()\r\n  x = 1\r\n", &script));
    // For a missing End the message points to the line where the procedure begins, not to the end
    // of the text where it was noticed.
    EXPECT_EQ(LastError(), "line 1: Open has no End");

    // This text loads without error and fails only when run. Err.Raise stands on the third line,
    // and the message keeps its description but not the number 5001 or the source.
    ASSERT_TRUE(engine->LoadText("Sub Fails()\r\n  x = 1\r\n  Err.Raise 5001, \"macro\", \"custom failure\"\r\nEnd Sub\r\n", &script));
    int result = 0;
    EXPECT_FALSE(script->RunMacro("Fails", 0, &result, 0, 0));
    EXPECT_EQ(LastError(), "line 3: custom failure");
    EXPECT_FALSE(script->RunMacro("Nothing", 0, &result, 0, 0));
    EXPECT_EQ(LastError(), "no macro named Nothing");
    script->Release();
    EXPECT_FALSE(engine->LoadFile("C:\\no\\such.cvm", &script));
}

TEST_F(Components, MacroEditsSaveAndLoadBack)
{
    // The comment line above the Sub serves as the macro's description and is returned without its
    // apostrophe and space.
    std::string path = WriteTempFile("orva_edit.cvm", "' Says hello\r\nSub Hello()\r\n  Probe.Note \"hi\"\r\nEnd Sub\r\n");
    IVBAScript* script = nullptr;
    ASSERT_TRUE(engine->LoadScript(SCRIPT_INDEX_USER, path.c_str(), &script)) << LastError();
    CString text;
    EXPECT_TRUE(script->GetMacroDescription("Hello", text));
    EXPECT_EQ(text, "Says hello");

    // The edit calls answer 1 when done and 0 when refused. The body is given without a final line
    // break.
    EXPECT_EQ(script->AddMacro("Twice", "adds twice", "  Probe.Add 1, 1\r\n  Probe.Add 1, 1", 0), 1);
    EXPECT_EQ(script->AddMacro("Twice", "", "", 0), 0);       // exists already
    EXPECT_EQ(script->AddMacro("no good", "", "", 0), 0);     // not a name
    EXPECT_EQ(script->SetMacroText("Hello", 0, "  Probe.Note \"changed\""), 1);
    // An edit that would break the script is refused and changes nothing.
    EXPECT_EQ(script->SetMacroText("Hello", 0, "  If x Then"), 0);
    // Reads the text back after the refused edit: it is still that of the last good one, now with
    // a line break at its end.
    EXPECT_TRUE(script->GetMacroText("Hello", text));
    EXPECT_EQ(text, "  Probe.Note \"changed\"\r\n");
    EXPECT_EQ(script->RenameMacro("Twice", "Double"), 1);
    EXPECT_EQ(script->RenameMacro("Double", "Hello"), 0);     // the new name is taken
    CStringArray names;
    EXPECT_EQ(script->GetMacroNames(names), 2);
    // Hello came first in the file, so the added macro follows it and keeps its position when
    // renamed.
    EXPECT_EQ(names[1], "Double");
    EXPECT_TRUE(script->Save());
    script->Release();

    IVBAScript* again = nullptr;
    // Loads the saved file into another slot, so what runs below comes from the disk and not from
    // the script edited above.
    ASSERT_TRUE(engine->LoadScript(SCRIPT_INDEX_WORKGROUP, path.c_str(), &again));
    int result = 0;
    EXPECT_TRUE(again->RunMacro("Double", 0, &result, 0, 0)) << LastError();
    // Double holds two calls of Add, and no macro has run in this test before it.
    EXPECT_EQ(probe.m_calls, 2);
    EXPECT_TRUE(again->RunMacro("Hello", 0, &result, 0, 0));
    EXPECT_EQ(probe.m_lastText, "changed");
    EXPECT_EQ(again->DeleteMacro("Double"), 1);
    EXPECT_TRUE(again->GetMacroDescription("Hello", text));
    EXPECT_FALSE(again->MacroExists("Double", nullptr, nullptr, nullptr));
    again->Release();

    // The slot still has its script although the test released its own pointer. GetScript gives
    // out another reference, which has to be released as well.
    IVBAScript* slot = nullptr;
    EXPECT_TRUE(engine->GetScript(SCRIPT_INDEX_WORKGROUP, &slot));
    slot->Release();
    EXPECT_TRUE(engine->LoadScript(SCRIPT_INDEX_WORKGROUP, nullptr, nullptr));   // unload
    EXPECT_FALSE(engine->GetScript(SCRIPT_INDEX_WORKGROUP, &slot));
}

TEST_F(Components, QueryCloseAsksTheSessionScript)
{
    // Starts at a value that is neither answer, so the check for 0 proves that the call wrote it.
    int cancel = -1;
    EXPECT_TRUE(engine->QueryClose(&cancel, 0));
    EXPECT_EQ(cancel, 0);   // no script: the session may close
    std::string path = WriteTempFile("orva_close.cvm", "Function Session_QueryClose()\r\n  Session_QueryClose = 1\r\nEnd Function\r\n");
    ASSERT_TRUE(engine->LoadScript(SCRIPT_INDEX_USER, path.c_str(), nullptr));
    // The return value is true here as well. Whether the close is refused shows only in cancel,
    // which takes the 1 returned by the script's function.
    EXPECT_TRUE(engine->QueryClose(&cancel, 0));
    EXPECT_EQ(cancel, 1);
}

TEST_F(Components, RecorderWritesTheMacroIntoTheScript)
{
    IVBAScript* script = nullptr;
    ASSERT_TRUE(engine->LoadText("Sub Existing()\r\nEnd Sub\r\n", &script));
    IMacroRecorder* rec = Create<IMacroRecorder>(CLSID_MacroRecorder, IID_IMacroRecorder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Init(nullptr), S_OK);
    // The parameters are plain EVENTWORDs, so the pointers are cast: the script to write into, the
    // macro's name and its description.
    EXPECT_EQ(rec->Record(reinterpret_cast<EVENTWORD>(script), reinterpret_cast<EVENTWORD>("Login"),
                          reinterpret_cast<EVENTWORD>("recorded login")),
              S_OK);
    int state = 0;
    rec->GetRecordingState(&state);
    EXPECT_EQ(state, 1);
    rec->RecordOutgoingData(reinterpret_cast<const BYTE*>("ls\r"), 3);
    // Data sent between Pause(1) and Pause(0) must not turn up in the macro.
    rec->Pause(1);
    rec->RecordOutgoingData(reinterpret_cast<const BYTE*>("skipped"), 7);
    rec->Pause(0);
    rec->RecordNewScreen();
    EXPECT_EQ(rec->Stop(0), S_OK);
    EXPECT_EQ(rec->Stop(0), E_FAIL);   // not recording any more
    CString text;
    ASSERT_TRUE(script->GetMacroText("Login", text));
    // The carriage return is written as its hex code, so a recorded line stays on one line.
    // Everything recorded here becomes a VBScript comment, and running the macro below therefore
    // shows only that the text is valid.
    EXPECT_EQ(text, "\t' sent: ls<0D>\r\n\t' new screen\r\n");
    EXPECT_TRUE(script->GetMacroDescription("Login", text));
    EXPECT_EQ(text, "recorded login");
    int result = 0;
    EXPECT_TRUE(script->RunMacro("Login", 0, &result, 0, 0)) << LastError();
    rec->Release();
    script->Release();
}

TEST_F(Components, TranslatedOlderScriptRuns)
{
    IOSL* osl = Create<IOSL>(CLSID_OSL, IID_IOSL);
    ASSERT_TRUE(osl);
    CString out;
    EXPECT_EQ(osl->Translate("SEND \"x\"\r\nWAIT 5", out, 0), 0);
    IVBAScript* script = nullptr;
    // The translated text is loaded like any other script, and it has to define a macro named Main
    // for the run below.
    ASSERT_TRUE(engine->LoadText(out, &script)) << LastError();
    int result = 0;
    EXPECT_TRUE(script->RunMacro("Main", 0, &result, 0, 0));
    script->Release();
    osl->Release();
}

TEST_F(Components, EveryStandInIsCreatableAndOneLeftOutIsAbsent)
{
    const struct {
        const CLSID* clsid;
        const IID* iid;
    } classes[] = {
        {&CLSID_OSL, &IID_IOSL},
        {&CLSID_MacroRecorder, &IID_IMacroRecorder},
        {&CLSID_OnScreenKeyboard, &IID_IOnScreenKeyboard},
        {&CLSID_KeymapEngine, &IID_IKeymapEngine},
        {&CLSID_TraceUtility, &IID_ITraceUtility},
        {&CLSID_ButtonPalette, &IID_IButtonPalette},
    };
    for (const auto& c : classes) {
        // Asks for the class's own interface but keeps it as IUnknown, which is enough for Release
        // since every COM interface begins with those methods.
        IUnknown* p = Create<IUnknown>(*c.clsid, *c.iid);
        // Does not stop the test, so one class that fails leaves the others still checked.
        EXPECT_TRUE(p);
        if (p)
            p->Release();
    }
    IOnScreenKeyboard* osk = Create<IOnScreenKeyboard>(CLSID_OnScreenKeyboard, IID_IOnScreenKeyboard);
    ASSERT_TRUE(osk);
    int handle = 0;
    ASSERT_EQ(osk->Open(nullptr, 7, 0x409, 1, 10, 20, 0, &handle, 0), S_OK);
    // Open gives a handle but does not show the keyboard; that takes a call of Show.
    EXPECT_FALSE(osk->IsVisible(handle));
    osk->Show(handle);
    EXPECT_TRUE(osk->IsVisible(handle));
    EXPECT_EQ(osk->Close(handle), S_OK);
    EXPECT_EQ(osk->Show(handle), E_INVALIDARG);   // a closed handle
    osk->Release();

    // The buttons palette left out (in this program only): a session sees it absent.
    IButtonPalette* palette = nullptr;
    {
        // The class fails only while this object lives. The block ends its life before the palette
        // is created again below, which shows that the class is back.
        orvatest::ClassFailsHere refused(CLSID_ButtonPalette);
        ASSERT_TRUE(refused.Registered());
        // Called directly because the exact error matters: REGDB_E_CLASSNOTREG is what COM returns
        // for a class that is not registered.
        EXPECT_EQ(CoCreateInstance(CLSID_ButtonPalette, nullptr, CLSCTX_INPROC_SERVER, IID_IButtonPalette,
                                   reinterpret_cast<void**>(&palette)),
                  REGDB_E_CLASSNOTREG);
    }
    palette = Create<IButtonPalette>(CLSID_ButtonPalette, IID_IButtonPalette);
    ASSERT_TRUE(palette);
    palette->Release();
}

}  // namespace
