// Small stand-ins for the optional components a session may use. Each keeps
// the state its callers can see and does no more; a test that leaves one
// unregistered sees the feature absent.
#include <afxwin.h>

#include <host/components.h>
#include <host/script.h>

#include <map>
#include <string>

#include "components/ftp.h"
#include "components/keyboardwnd.h"
#include "components/orvacomp.h"

namespace comp {
namespace {

// Translator of the older script language: a line that starts with "::" is
// already in the macro language and loses only that mark; every other line
// is kept as a comment. Lines outside any macro become a Main macro, so a
// translated script always loads and runs.
class Osl : public Object<IOSL> {
public:
    int STDMETHODCALLTYPE GetVersion() override { return 1; }
    int STDMETHODCALLTYPE Init(IEventManager*, COrvaBaseDoc*) override { return 0; }
    // Works line by line in one pass and collects the result in body; whether to wrap it is
    // decided only at the end, once every line has been checked for a macro heading. For example,
    // "::MsgBox 1\nhello" gives a Main macro holding "MsgBox 1" and the comment "hello". Empty
    // source gives an empty Main. The return value is 0 in every case.
    int STDMETHODCALLTYPE Translate(const CString& source, CString& out, int) override
    {
        CString text = source;
        // With a bare newline as the only separator, the search below needs one character, and no
        // carriage return is left at the end of a line that gets its own "\r\n" later.
        text.Replace("\r\n", "\n");
        // Drops just one final newline, which ends the last line and does not begin another.
        // Without this, "a\n" would yield an extra empty comment line; "a\n\n" still keeps its one
        // blank line.
        if (!text.IsEmpty() && text[text.GetLength() - 1] == '\n')
            text = text.Left(text.GetLength() - 1);
        CString body;
        bool hasMacro = false;
        // The test is <= so that a blank last line is still handled: for "a\n" the second turn
        // starts at pos 2, equal to the length, and yields an empty line. The last line sets pos
        // to length + 1, which ends the loop. Empty text is excluded, as it would otherwise pass
        // once with pos 0.
        for (int pos = 0; pos <= text.GetLength() && !text.IsEmpty();) {
            int end = text.Find('\n', pos);
            if (end < 0)
                end = text.GetLength();
            CString line = text.Mid(pos, end - pos);
            pos = end + 1;
            if (line.Left(2) == "::") {
                line = line.Mid(2);
                // The heading test runs on a trimmed, lower-case copy, so "  SUB x" counts as a
                // heading while the line itself goes out with its own spacing and case.
                CString head = line;
                head.TrimLeft();
                head.MakeLower();
                // Stays true once set. The trailing blank in both words keeps names such as
                // "subtotal" from passing as a heading.
                hasMacro = hasMacro || head.Left(4) == "sub " || head.Left(9) == "function ";
                body += line + "\r\n";
            } else {
                // The apostrophe makes the line a comment in the macro language, so untranslated
                // text cannot stop the script from loading.
                body += "\t' " + line + "\r\n";
            }
        }
        // One heading anywhere means the body goes out unwrapped, because a macro cannot be nested
        // inside Main.
        out = hasMacro ? body : "Sub Main()\r\n" + body + "End Sub\r\n";
        return 0;
    }

protected:
    void* Query(REFIID iid) override { return iid == IID_IOSL ? static_cast<IOSL*>(this) : nullptr; }
};

// Recording states answered by GetRecordingState.
enum { REC_IDLE = 0, REC_RECORDING = 1, REC_PAUSED = 2 };

// The session script is the engine itself; it saves the file a macro goes into.
bool IsSessionScript(IVBAScript* script)
{
    // QueryInterface adds a reference when it succeeds. Only the yes or no is wanted here, so that
    // reference is given back at once and the caller's own one is untouched.
    ISessionScript* engine = nullptr;
    if (FAILED(script->QueryInterface(IID_ISessionScript, reinterpret_cast<void**>(&engine))) || !engine)
        return false;
    engine->Release();
    return true;
}

// Collects what the session reports while recording; Stop(0) adds the macro
// to the script given to Record (words: IVBAScript*, name text, description text).
class MacroRecorder : public Object<IMacroRecorder> {
public:
    // Destroying the recorder in mid-recording discards the text and gives back the script
    // reference.
    ~MacroRecorder() override { Reset(); }
    HRESULT STDMETHODCALLTYPE GetVersion(int* out) override { return out ? (*out = 1, S_OK) : E_POINTER; }
    HRESULT STDMETHODCALLTYPE Init(IEventManager*) override { return S_OK; }
    // Starts only from idle, so a paused recording also has to be stopped first. The name is
    // required; a missing description becomes empty. A null script is accepted: the recording
    // runs, but Stop then has nowhere to put the macro and still returns S_OK.
    HRESULT STDMETHODCALLTYPE Record(EVENTWORD script, EVENTWORD name, EVENTWORD description) override
    {
        if (m_state != REC_IDLE || !name)
            return E_FAIL;
        Reset();
        m_script = reinterpret_cast<IVBAScript*>(script);
        // The script is used again in Stop, possibly much later, so a reference is held until
        // Reset releases it.
        if (m_script)
            m_script->AddRef();
        // The words carry pointers to text. Copying into strings here means the caller's buffers
        // need not outlive this call.
        m_name = reinterpret_cast<const char*>(name);
        m_description = description ? reinterpret_cast<const char*>(description) : "";
        m_state = REC_RECORDING;
        return S_OK;
    }
    // Ends a running or paused recording. A nonzero discard skips all script work. The recorder
    // returns to idle even when adding the macro fails, so a failed Stop cannot be repeated with
    // the same text.
    HRESULT STDMETHODCALLTYPE Stop(int discard) override
    {
        if (m_state == REC_IDLE)
            return E_FAIL;
        HRESULT hr = S_OK;
        // A macro of that name is replaced: the user agreed to it when the recording began.
        if (!discard && m_script && m_script->MacroExists(m_name.c_str(), nullptr, nullptr, nullptr))
            m_script->DeleteMacro(m_name.c_str());
        if (!discard && m_script && !m_script->AddMacro(m_name.c_str(), m_description.c_str(), m_body.c_str(), 0))
            hr = E_FAIL;
        else if (!discard && m_script && !IsSessionScript(m_script))
            m_script->Save();   // the recorded macro goes into its file (the session script saves its own)
        // Must come last: it releases the script and empties the body that the steps above use.
        Reset();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE RecordOutgoingData(const BYTE* data, int length) override { return Note("sent", data, length); }
    HRESULT STDMETHODCALLTYPE RecordIncomingData(const BYTE* data, int length) override { return Note("received", data, length); }
    HRESULT STDMETHODCALLTYPE RecordFileSend(EVENTWORD) override { return Line("file sent"); }
    HRESULT STDMETHODCALLTYPE RecordFileReceive(EVENTWORD) override { return Line("file received"); }
    HRESULT STDMETHODCALLTYPE RecordSynchKey(EVENTWORD) override { return Line("key"); }
    HRESULT STDMETHODCALLTYPE RecordNewScreen() override { return Line("new screen"); }
    HRESULT STDMETHODCALLTYPE RecordCommandMode(EVENTWORD) override { return Line("command mode"); }
    HRESULT STDMETHODCALLTYPE RecordRawCommand(EVENTWORD) override { return Line("raw command"); }
    HRESULT STDMETHODCALLTYPE RecordSynchOutgoingData(EVENTWORD, EVENTWORD, EVENTWORD) override { return Line("synchronised data"); }
    // Nonzero pauses, zero resumes, and repeating either is harmless. While paused, Line drops
    // what is reported; the text gathered before stays.
    HRESULT STDMETHODCALLTYPE Pause(int pause) override
    {
        if (m_state == REC_IDLE)
            return E_FAIL;
        m_state = pause ? REC_PAUSED : REC_RECORDING;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRecordingState(int* state) override { return state ? (*state = m_state, S_OK) : E_POINTER; }

protected:
    void* Query(REFIID iid) override { return iid == IID_IMacroRecorder ? static_cast<IMacroRecorder*>(this) : nullptr; }

private:
    int m_state = REC_IDLE;
    IVBAScript* m_script = nullptr;
    std::string m_name, m_description, m_body;

    // Brings the recorder back to idle from any state and may be called repeatedly, since the
    // script pointer is cleared after its release. Name and description are left alone because
    // Record overwrites both.
    void Reset()
    {
        if (m_script)
            m_script->Release();
        m_script = nullptr;
        m_body.clear();
        m_state = REC_IDLE;
    }
    // Each entry becomes a comment line in the macro, so the recorded macro lists what happened
    // and does not replay it. When idle or paused the text is dropped and the result is still
    // S_OK, so callers need not check the state first.
    HRESULT Line(const std::string& text)
    {
        if (m_state == REC_RECORDING)
            m_body += "\t' " + text + "\r\n";
        return S_OK;
    }
    // Turns a data block into one readable line: printable ASCII as it is, other bytes in hex. The
    // bytes 41 0D 0A reported as received give "received: A<0D><0A>". Writing line ends this way
    // also keeps the data from breaking out of its comment line.
    HRESULT Note(const char* what, const BYTE* data, int length)
    {
        // A null pointer is accepted with length 0, which records just the label.
        if (length < 0 || (length && !data))
            return E_INVALIDARG;
        std::string text = std::string(what) + ": ";
        // Only the first 256 bytes are recorded; the rest of a longer block is left out without a
        // mark.
        for (int i = 0; i < length && i < 256; ++i) {
            char hex[8];
            BYTE b = data[i];
            if (b >= 0x20 && b < 0x7F)
                text += (char)b;
            else
                text += (wsprintfA(hex, "<%02X>", b), hex);
        }
        return Line(text);
    }
};

// The on-screen keyboard's state per handle, with a window of the keypad
// module's layout for the keyboard id where that module is installed.
class OnScreenKeyboard : public Object<IOnScreenKeyboard> {
public:
    ~OnScreenKeyboard() override
    {
        // Windows close before the event manager is released, because each was given that manager
        // when it opened.
        for (auto& board : m_boards)
            if (board.second.window)
                board.second.window->Close();
        if (m_events)
            m_events->Release();
    }
    HRESULT STDMETHODCALLTYPE Initialize(IEventManager* events) override
    {
        // The new manager is referenced before the old one is released, so passing the same one
        // twice cannot drop its last reference in between. Null is allowed and simply clears the
        // field.
        if (events)
            events->AddRef();
        if (m_events)
            m_events->Release();
        m_events = events;
        return S_OK;
    }
    // Flag bit 1 shows the window at once (the sessions pass 23).
    HRESULT STDMETHODCALLTYPE Open(HWND owner, int keyboardId, int languageCode, int size, int left, int top,
                                   int flags, int* handle, int) override
    {
        if (!handle)
            return E_POINTER;
        *handle = ++m_last;
        // Handles count up from 1 and are not reused, so a closed handle stays invalid and 0 is
        // never a valid one.
        Board& b = m_boards[*handle];
        b.owner = owner, b.id = keyboardId, b.language = languageCode, b.size = size, b.left = left, b.top = top;
        b.window = KeyboardWindow::Open(owner, keyboardId, languageCode, size, left, top, *handle, m_events);
        // The window gets the address of the board's own pointer so that it can clear it. This
        // relies on std::map, whose elements keep their address while others are added or erased;
        // a vector would break it.
        if (b.window)
            b.window->SetSlot(&b.window);
        // The value 23 has its lowest bit set, so the board shows at once. Without a window, Open
        // still succeeds and only the state is kept.
        if (flags & 1)
            b.Show(TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(int h) override
    {
        auto it = m_boards.find(h);
        if (it == m_boards.end())
            return E_INVALIDARG;
        // The window closes before the board is erased, since it holds the address of a pointer
        // inside that board.
        if (it->second.window)
            it->second.window->Close();
        m_boards.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(int h) override { return With(h, [](Board& b) { b.Show(TRUE); }); }
    HRESULT STDMETHODCALLTYPE Hide(int h) override { return With(h, [](Board& b) { b.Show(FALSE); }); }
    HRESULT STDMETHODCALLTYPE GetPosition(int h, int* left, int* top) override
    {
        // Answers from the stored values, not from the window, so it works for a board without
        // one. Either output may be null.
        return With(h, [&](Board& b) { if (left) *left = b.left; if (top) *top = b.top; });
    }
    HRESULT STDMETHODCALLTYPE SetStatusText(int h, LPCSTR text) override
    {
        return With(h, [&](Board& b) {
            b.status = text ? text : "";
            if (b.window)
                b.window->SetStatus(b.status);
        });
    }
    HRESULT STDMETHODCALLTYPE SetPosition(int h, int left, int top) override
    {
        return With(h, [&](Board& b) {
            b.left = left, b.top = top;
            // SWP_NOSIZE makes the two zeros for width and height ignored, and SWP_NOACTIVATE
            // leaves the focus where it is.
            if (b.window)
                SetWindowPos(b.window->Window(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
    }
    HRESULT STDMETHODCALLTYPE GetSize(int h, int* size) override { return With(h, [&](Board& b) { if (size) *size = b.size; }); }
    BOOL STDMETHODCALLTYPE IsVisible(int h) override
    {
        auto it = m_boards.find(h);
        return it != m_boards.end() && it->second.visible;
    }
    HRESULT STDMETHODCALLTYPE SetLanguage(int h, int code) override { return With(h, [&](Board& b) { b.language = code; }); }
    HRESULT STDMETHODCALLTYPE GetKeyboardId(int h, int* id) override { return With(h, [&](Board& b) { if (id) *id = b.id; }); }
    HRESULT STDMETHODCALLTYPE SetKeyState(int h, int key, int state) override
    {
        return With(h, [&](Board& b) { b.keys[key] = state; });
    }
    HRESULT STDMETHODCALLTYPE GetKeyState(int h, int key, int* state) override
    {
        // Looks before reading, because operator[] would add an entry for a key that was never
        // set. Such a key reports 0.
        return With(h, [&](Board& b) { if (state) *state = b.keys.count(key) ? b.keys[key] : 0; });
    }
    HRESULT STDMETHODCALLTYPE SetOwner(int h, HWND owner) override
    {
        return With(h, [&](Board& b) {
            b.owner = owner;
            // For a top-level window this index changes the owner, not a parent, so the keyboard
            // stays a window of its own.
            if (b.window)
                SetWindowLongPtrA(b.window->Window(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        });
    }
    // Three outcomes: E_INVALIDARG for an unknown handle, S_FALSE for a board without a window,
    // S_OK with the window. S_FALSE passes SUCCEEDED, so callers should test the returned handle,
    // which is cleared first for that reason.
    HRESULT STDMETHODCALLTYPE GetWindow(int h, HWND* out) override
    {
        if (out)
            *out = nullptr;
        auto it = m_boards.find(h);
        if (it == m_boards.end())
            return E_INVALIDARG;
        if (!it->second.window)
            return S_FALSE;
        if (out)
            *out = it->second.window->Window();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Enable(int h, BOOL enable) override
    {
        return With(h, [&](Board& b) {
            b.enabled = enable;
            if (b.window)
                EnableWindow(b.window->Window(), enable);
        });
    }
    HRESULT STDMETHODCALLTYPE Refresh(int h) override
    {
        return With(h, [](Board& b) {
            if (b.window)
                InvalidateRect(b.window->Window(), nullptr, TRUE);
        });
    }
    // -1 switches between the large (3) and the small (2) keyboard.
    HRESULT STDMETHODCALLTYPE ToggleSize(int h, int size) override
    {
        return With(h, [&](Board& b) {
            // With -1, size 3 becomes 2 and 2 becomes 3; any other stored size goes to 3 if it is
            // below 3 and to 2 if above. Other arguments are stored as given.
            b.size = size == -1 ? (b.size >= 3 ? 2 : 3) : size;
            if (b.window) {
                b.window->SetSize(b.size);
                // Sent after the window has its new size, and only when there is a window.
                b.window->Fire("VKUpdateSize", EVENTWORD(b.size), EVENTWORD(h));
            }
        });
    }

protected:
    void* Query(REFIID iid) override
    {
        return iid == IID_IOnScreenKeyboard ? static_cast<IOnScreenKeyboard*>(this) : nullptr;
    }

private:
    struct Board {
        HWND owner = nullptr;
        int id = 0, language = 0, size = 0, left = 0, top = 0;
        BOOL visible = FALSE, enabled = TRUE;
        std::string status;
        std::map<int, int> keys;
        KeyboardWindow* window = nullptr;   // cleared when the window goes

        void Show(BOOL show)
        {
            visible = show;
            // SW_SHOWNOACTIVATE shows the keyboard without taking the focus from the window being
            // typed into. The visible flag is set even without a window, so IsVisible still
            // answers.
            if (window)
                ShowWindow(window->Window(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
        }
    };
    std::map<int, Board> m_boards;
    int m_last = 0;
    IEventManager* m_events = nullptr;

    // Common path of the methods that work on one board: an unknown handle gives E_INVALIDARG and
    // f is not run; otherwise f changes the stored board through a reference. It uses find because
    // operator[] would create a board for a wrong handle.
    template <class F>
    HRESULT With(int h, F f)
    {
        auto it = m_boards.find(h);
        if (it == m_boards.end())
            return E_INVALIDARG;
        f(it->second);
        return S_OK;
    }
};

// No keymap editor exists here: EditMap leaves the map as it is.
class KeymapEngine : public Object<IKeymapEngine> {
public:
    HRESULT STDMETHODCALLTYPE Init(IEventManager*) override { return S_OK; }
    int STDMETHODCALLTYPE EditMap(HWND, int, char*, int, CAllEmDoc*) override { return 0; }

protected:
    void* Query(REFIID iid) override { return iid == IID_IKeymapEngine ? static_cast<IKeymapEngine*>(this) : nullptr; }
};

// Reads the session's hand-over key as the utility starts and keeps what it
// found (FTP_STANDIN_STATE_KEY).
class FtpUtility : public Object<IFtpUtility> {
public:
    // A missing hand-over key is not an error: the host stays empty, both modes stay 0, and these
    // values are written out. Only failing to open or create the state key makes the call fail.
    HRESULT STDMETHODCALLTYPE Start(IEventManager*, LANGID language, int) override
    {
        char host[256] = {};
        DWORD mode = 0, xferMode = 0;
        HKEY in = nullptr;
        if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, FTP_HANDOVER_KEY, 0, KEY_READ, &in) == ERROR_SUCCESS) {
            // One byte is held back because the registry may return a string without its
            // terminator; the zeroed last byte then ends it. A value of more than 255 bytes fails
            // to read and leaves the host empty.
            DWORD size = sizeof host - 1, type = 0;
            if (::RegQueryValueExA(in, "DefaultHost", nullptr, &type, reinterpret_cast<BYTE*>(host), &size) !=
                    ERROR_SUCCESS || type != REG_SZ)
                host[0] = 0;
            ReadDword(in, "DefaultMode", mode);
            ReadDword(in, "DefaultXferMode", xferMode);
            ::RegCloseKey(in);
        }
        HKEY out = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, FTP_STANDIN_STATE_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &out,
                              nullptr) != ERROR_SUCCESS)
            return E_FAIL;
        // Widened to a DWORD because REG_DWORD data is four bytes and a LANGID has only two.
        DWORD lang = language, started = 1;
        ::RegSetValueExA(out, "DefaultHost", 0, REG_SZ, reinterpret_cast<BYTE*>(host), lstrlenA(host) + 1);
        ::RegSetValueExA(out, "DefaultMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&mode), sizeof mode);
        ::RegSetValueExA(out, "DefaultXferMode", 0, REG_DWORD, reinterpret_cast<BYTE*>(&xferMode), sizeof xferMode);
        ::RegSetValueExA(out, "Language", 0, REG_DWORD, reinterpret_cast<BYTE*>(&lang), sizeof lang);
        ::RegSetValueExA(out, "Started", 0, REG_DWORD, reinterpret_cast<BYTE*>(&started), sizeof started);
        ::RegCloseKey(out);
        return S_OK;
    }

protected:
    void* Query(REFIID iid) override { return iid == IID_IFtpUtility ? static_cast<IFtpUtility*>(this) : nullptr; }

private:
    // Changes value only when the entry exists and is a REG_DWORD, so the caller's default
    // survives otherwise. Reading into v first keeps four bytes of some other type from reaching
    // it.
    static void ReadDword(HKEY key, const char* name, DWORD& value)
    {
        DWORD size = sizeof value, type = 0, v = 0;
        if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
            type == REG_DWORD)
            value = v;
    }
};

// A palette with no buttons: it remembers its settings and the palette name.
class ButtonPalette : public Object<IButtonPalette> {
public:
    HRESULT STDMETHODCALLTYPE Init(CView*, IConfigReadWrite*, IEventManager*, LANGID, IVBAScript*, CAllEmDoc*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Show(BOOL show) override { return m_shown = show, S_OK; }
    BOOL STDMETHODCALLTYPE IsShown() override { return m_shown; }
    int STDMETHODCALLTYPE LoadPalette(const char* name) override
    {
        // The length test uses >= to leave room for the terminator, so a name that does not fit is
        // refused, not cut. A refused name returns -1 and leaves the earlier palette in place.
        if (!name || !*name || lstrlenA(name) >= (int)sizeof m_info.name)
            return -1;
        lstrcpynA(m_info.name, name, sizeof m_info.name);
        m_info.loaded = 1;
        return 0;
    }
    int STDMETHODCALLTYPE GetDockedHeight() override { return 0; }
    HRESULT STDMETHODCALLTYPE SetShowSetting(BOOL show) override { return m_showSetting = show, S_OK; }
    BOOL STDMETHODCALLTYPE GetShowSetting() override { return m_showSetting; }
    HRESULT STDMETHODCALLTYPE GetInfo(BUTTON_PALETTE_INFO* info) override { return info ? (*info = m_info, S_OK) : E_POINTER; }
    BOOL STDMETHODCALLTYPE TranslateKey(WPARAM, LPARAM) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }
    BOOL STDMETHODCALLTYPE SendWord(const char*) override { return FALSE; }
    BOOL STDMETHODCALLTYPE IsModified() override { return FALSE; }
    HRESULT STDMETHODCALLTYPE Edit(CView*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveConfig(IConfigReadWrite*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ButtonPressed(int) override { return S_FALSE; }
    // The caller's structure is cleared before S_FALSE is returned, so it never keeps old button
    // data.
    HRESULT STDMETHODCALLTYPE GetButtonData(BUTTON_PALETTE_DATA* data) override
    {
        if (!data)
            return E_POINTER;
        *data = BUTTON_PALETTE_DATA();
        return S_FALSE;
    }

protected:
    void* Query(REFIID iid) override { return iid == IID_IButtonPalette ? static_cast<IButtonPalette*>(this) : nullptr; }

private:
    BOOL m_shown = FALSE, m_showSetting = FALSE;
    BUTTON_PALETTE_INFO m_info = {};
};

}  // namespace

// Each call below makes a new object, so two callers share no recording, keyboard boards or
// palette settings.
IUnknown* CreateOsl() { return static_cast<IOSL*>(new Osl); }
IUnknown* CreateMacroRecorder() { return static_cast<IMacroRecorder*>(new MacroRecorder); }
IUnknown* CreateOnScreenKeyboard() { return static_cast<IOnScreenKeyboard*>(new OnScreenKeyboard); }
IUnknown* CreateKeymapEngine() { return static_cast<IKeymapEngine*>(new KeymapEngine); }
IUnknown* CreateFtpUtility() { return static_cast<IFtpUtility*>(new FtpUtility); }
IUnknown* CreateButtonPalette() { return static_cast<IButtonPalette*>(new ButtonPalette); }

}  // namespace comp
