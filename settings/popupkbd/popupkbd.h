// The session side of the host's on-screen keyboard: creates the component,
// opens and closes its keyboard window in the session's language, keeps its
// place, size and visibility in the session file, follows the session frame's
// activation and language changes, and turns a clicked key into a key record.
// What a key sends and how it is named belong to the personality's subclass.
#pragma once

#include <afxwin.h>
#include <host/components.h>
#include <host/configstore.h>

#include <events.h>

class COrvaBaseDoc;
class CPopupKeyboard;

// A key of the on-screen keyboard as the emulation takes it.
struct POPUP_KEY_RECORD {
    int character;
    int keyCode;
    int flags;
    int repeat;
};

// The on-screen keyboard's events: each carries a block of three words; the
// handler gets word 1 and word 0 and its result goes to word 2.
class CVKEventHandler : public CEventHandlerBase {
public:
    enum Kind { Pressed, Destroyed, MouseOver, UpdateLoc, UpdateSize, StateReport, Count };
    CVKEventHandler(CPopupKeyboard* owner, Kind kind) : m_owner(owner), m_kind(kind) {}
    int Invoke(void** args) override;
    static const char* EventName(Kind kind);

private:
    CPopupKeyboard* m_owner;
    Kind m_kind;
};

class CPopupKeyboard : public CMDIActivateHandler, public CLangChangeEventHandler {
public:
    enum { kWyseKeyboardId = 7 };   // the keyboard id of the Wyse layouts (CWysePopupKeyboard::kKeyboardId)
    explicit CPopupKeyboard(IEventManager* events);
    virtual ~CPopupKeyboard();
    CPopupKeyboard(const CPopupKeyboard&) = delete;
    CPopupKeyboard& operator=(const CPopupKeyboard&) = delete;

    // The personality: a pressed key, a key's character and a key's name.
    virtual int OnVKPressed(EVENTWORD keyCode, EVENTWORD word0) = 0;
    virtual int GetKeyChar(int keyCode, int shift, int ctrlBits, int altBits) = 0;
    virtual CString& GetKeyText(CString& out, const POPUP_KEY_RECORD* key);

    virtual int OnVKDestroyed(EVENTWORD word1, EVENTWORD handle);
    virtual int OnVKMouseOver(EVENTWORD keyCode, EVENTWORD word0);
    virtual int OnVKUpdateLoc(EVENTWORD handle, EVENTWORD position);
    virtual int OnVKUpdateSize(EVENTWORD handle, EVENTWORD size);
    virtual int OnVKStateReport(EVENTWORD, EVENTWORD) { return 0; }
    EVENTWORD OnMDIActivate(MDIActivateArgs* args) override;
    int LangChangeCommand(DWORD langId) override;

    // 0 on success, 1 when the component cannot be created (a message is shown).
    int Create(COrvaBaseDoc* document, CWnd* view, int keyboardId, int left, int top, BOOL show);
    void Toggle();
    BOOL IsVisible();
    void Show();
    void Hide();
    void ToggleSize();
    void Close();
    // Section "Popup Keyboard": "Visible", "Left", "Top", "Size"; 0 without a store.
    int ExchangeConfig(IConfigReadWrite* store);
    int MakeKeyEvent(POPUP_KEY_RECORD* out, int keyCode, int flagWord);
    void ShowError(UINT stringId, UINT captionId = 0);

    // The component's language code of a LANGID.
    static int LanguageCode(LANGID langId)
    {
        switch (langId & 0x3FF) {
        case LANG_GERMAN: return 3;
        case LANG_SPANISH: return 7;
        case LANG_FRENCH: return 5;
        default: return 1;
        }
    }
    int Handle() const { return m_handle; }
    BOOL VisibleFlag() const { return m_visible; }
    int Size() const { return m_size; }
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int KeyboardId() const { return m_keyboardId; }

protected:
    // The personality's module key and the session's language for its texts.
    virtual LPCSTR ModuleKey() const = 0;
    LANGID SessionLangID() const;
    void Open(int languageCode);
    // True when the low 16 bits of a word name this keyboard's window.
    bool Mine(EVENTWORD word) const { return m_handle != -1 && int(word & 0xFFFF) == (m_handle & 0xFFFF); }

    IEventManager* m_events;
    IOnScreenKeyboard* m_component = nullptr;
    CVKEventHandler* m_handlers[CVKEventHandler::Count] = {};
    CEventSubscription* m_subscriptions[8] = {};
    COrvaBaseDoc* m_document = nullptr;
    CWnd* m_view = nullptr;
    BOOL m_visible = FALSE;
    int m_handle = -1;
    int m_size;
    int m_keyboardId = 0;
    int m_left = 0, m_top = 0;
};
