// The emulator document's automation members: cursor and screen geometry,
// screen text, sending and echoing text and files, capture, fonts, mouse
// position, character translation, transfer protocol and keyboard map.
#include "automation.h"
#include "autodisp.h"
#include "waits.h"

#include <allemdoc.h>
#include <allemview.h>
#include <connection.h>
#include <docinternal.h>
#include <sesskeymap.h>
#include <settings/capture/capture.h>
#include <framework/xferclient/xferclient.h>
#include <mouseactions.h>

#include <direct.h>
#include <stdlib.h>

namespace {

// A snapshot of the position. The setters for row, column and page read all three values and write
// two back unchanged, since the document can only be given a whole position.
struct Cursor {
    int row = 0, column = 0, page = 0;
    explicit Cursor(CAllEmDoc* doc) { doc->GetCursorPosition(&row, &column, &page); }
};

// The first view's mouse-action map, or null.
CMouseActionMap* MouseActionsOf(CAllEmDoc* doc)
{
    // DYNAMIC_DOWNCAST answers null for a missing view as well as for one of another class, so one
    // test covers both.
    CAllEmView* view = DYNAMIC_DOWNCAST(CAllEmView, doc->GetView());
    return view ? view->GetMouseActions() : nullptr;
}

CString AnsiOf(BSTR text)
{
    // A null BSTR is a valid empty string, so it becomes an empty CString.
    return text ? AfxAnsiFromBstr(text) : CString();
}

// Reads a file in pieces (each terminated with a zero) and hands each to
// take; FALSE when the file cannot be opened or is empty.
template <class F>
BOOL ForEachPiece(LPCSTR path, DWORD pieceSize, F take)
{
    if (!path || !*path)
        return FALSE;
    // Other readers are allowed, but the open fails while another program has the file open for
    // writing, and the caller then gets FALSE.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) {
        CloseHandle(file);
        return FALSE;
    }
    CString piece;
    LONGLONG done = 0;
    while (done < size.QuadPart) {
        // The extra byte leaves room for the closing zero when a piece is read in full. A file of
        // 10000 bytes with a piece size of 4096 arrives as 4096, 4096 and 1808 bytes.
        char* buffer = piece.GetBuffer(int(pieceSize) + 1);
        DWORD got = 0;
        // A read error, or a file that has become shorter since its size was taken, ends the loop.
        // The pieces already handed out stand and the answer is still TRUE, which therefore means
        // that the file was opened and was not empty.
        if (!ReadFile(file, buffer, pieceSize, &got, nullptr) || got == 0) {
            piece.ReleaseBuffer(0);
            break;
        }
        buffer[got] = 0;
        // The length is given explicitly, so the string takes the count that was read instead of
        // searching for a zero.
        piece.ReleaseBuffer(int(got));
        done += got;
        take(piece);
    }
    CloseHandle(file);
    return TRUE;
}

}  // namespace

// The handlers behind the dispatch map below. They are static and take the document first, because
// autodisp::CallWith casts the CCmdTarget to that parameter's type before it calls them.
struct CEmAutomationMembers {
    typedef CAllEmDoc D;
    static LPDISPATCH GetTransfer(D* doc) { return doc->GetTransfer(); }
    static long GetColumn(D* doc) { return Cursor(doc).column; }
    // Only this coordinate changes: with the cursor at row 5, column 10, setting column 20 writes
    // row 5, column 20 on the same page. The value is passed on without a range check here.
    static void SetColumn(D* doc, long column)
    {
        Cursor c(doc);
        doc->SetCursorPosition(c.row, int(column), c.page);
    }
    static long GetRow(D* doc) { return Cursor(doc).row; }
    static void SetRow(D* doc, long row)
    {
        Cursor c(doc);
        doc->SetCursorPosition(int(row), c.column, c.page);
    }
    static long GetPage(D* doc) { return Cursor(doc).page; }
    static void SetPage(D* doc, long page)
    {
        const int base = doc->GetCoordinateBase();
        // Pages count from the coordinate base. With a base of 1 and 4 pages, 1 to 4 are accepted,
        // while 0 and 5 leave the cursor where it is without an error.
        if (page < base || page >= base + doc->GetTotalPages())
            return;
        Cursor c(doc);
        doc->SetCursorPosition(c.row, c.column, int(page));
    }
    static long GetTotalRows(D* doc) { return doc->GetTotalRows(); }
    static long GetTotalColumns(D* doc) { return doc->GetTotalColumns(); }
    static long GetTotalPages(D* doc) { return doc->GetTotalPages(); }
    static BOOL GetOnline(D* doc) { return doc->IsOnline(); }
    static void SetOnline(D* doc, BOOL online) { doc->SetOnline(online); }

    static short GetCaptureFileHandling(D* doc)
    {
        CCaptureSession* capture = doc->m_capture;
        if (!capture)
            return 0;
        // The event carries the address of the settings, so a listener can bring them up to date
        // before the value is read below.
        if (IEventManager* events = doc->GetEventManager())
            FireNamedEvent(events, TEXTXFER_EVENT_GETCONFIG, EVENTWORD(&capture->m_settings));
        return short(capture->m_settings.CapOverWrite);
    }
    static void SetCaptureFileHandling(D* doc, short handling)
    {
        CCaptureSession* capture = doc->m_capture;
        // Only 0, 1 and 2 are taken; other numbers are ignored without an error, as is a put on a
        // document without a capture object.
        if (!capture || handling < 0 || handling > 2)
            return;
        // Stored before the event is fired, because the event hands over the settings themselves
        // and a listener must find the new value in them.
        capture->m_settings.CapOverWrite = handling;
        if (IEventManager* events = doc->GetEventManager())
            FireNamedEvent(events, TEXTXFER_EVENT_SETCONFIG, EVENTWORD(&capture->m_settings));
    }

    static long GetFontHeight(D* doc) { return doc->GetFontHeight(); }
    // The dimension that was not asked for goes as 0, and FALSE turns automatic sizing off;
    // setting FontWidth works the same way.
    static void SetFontHeight(D* doc, long height) { doc->SetFontSize(0, int(height), FALSE); }
    static long GetFontWidth(D* doc) { return doc->GetFontWidth(); }
    static void SetFontWidth(D* doc, long width) { doc->SetFontSize(int(width), 0, FALSE); }
    static BOOL GetFontAutoSize(D* doc) { return doc->GetFontAutoSize(); }
    static void SetFontAutoSize(D* doc, BOOL on) { doc->SetFontSize(0, 0, on); }

    static long GetMouseRow(D* doc)
    {
        // The -1 marks a position that was not filled in. The script then gets the coordinate
        // base, so with a base of 1 it reads row 1 and not a negative number.
        int row = -1, column = -1;
        doc->GetMousePosition(&row, &column);
        return row < 0 ? doc->GetCoordinateBase() : row;
    }
    static long GetMouseCol(D* doc)
    {
        int row = -1, column = -1;
        doc->GetMousePosition(&row, &column);
        return column < 0 ? doc->GetCoordinateBase() : column;
    }
    // Where the view's mouse-action map saw the last mouse action begin.
    static short GetInitialMouseRow(D* doc)
    {
        CMouseActionMap* map = MouseActionsOf(doc);
        // The map counts from 0 and scripts count from the base: with a base of 1, a clicked row
        // of 4 is answered as 5. Without a map the base itself is the answer.
        return short(doc->GetCoordinateBase() + (map ? map->ClickedRow() : 0));
    }
    static short GetInitialMouseCol(D* doc)
    {
        CMouseActionMap* map = MouseActionsOf(doc);
        return short(doc->GetCoordinateBase() + (map ? map->ClickedColumn() : 0));
    }

    static BOOL GetTranslateText(D* doc) { return doc->m_bTextTranslate; }
    static void SetTranslateText(D* doc, BOOL on) { doc->m_bTextTranslate = on ? TRUE : FALSE; }
    static BOOL GetTranslateBinary(D* doc) { return doc->m_bBinaryTranslate; }
    static void SetTranslateBinary(D* doc, BOOL on) { doc->m_bBinaryTranslate = on ? TRUE : FALSE; }

    static CString ScreenText(D* doc, short row, short column, short page, long length)
    {
        CString text;
        // Negative arguments are raised to 0 before the document sees them, the length included.
        doc->GetDisplayListText(text, row < 0 ? 0 : row, column < 0 ? 0 : column, page < 0 ? 0 : page,
                                length < 0 ? 0 : int(length));
        return text;
    }
    static CString EmulationStatus(D*, short) { return CString(); }
    static void Send(D* doc, LPCSTR text) { doc->SendString(text); }
    static BOOL ScreenToFile(D* doc, LPCSTR path) { return doc->ScreenToFile(path); }

    static void Echo(D* doc, LPCSTR text)
    {
        if (!text)
            return;
        const int size = int(strlen(text));
        if (size == 0)
            return;
        // The text may hold notation for control characters, so it is turned into raw bytes first.
        // This array can go when the function ends, since the automation state's Echo posts a
        // copy.
        CByteArray bytes;
        bytes.SetSize(size);
        int position = -1, length = 0;
        TranslateNotationToBytes(text, bytes.GetData(), size, &position, &length, 300, 0, 1);
        // Shown on the screen as if received; nothing is sent to the host. Text that yields no
        // bytes posts nothing.
        if (length > 0)
            doc->GetAutomation()->Echo(bytes.GetData(), length);
    }

    static void EndCapture(D* doc)
    {
        // Without this test a running text send would be stopped too, as both use the same text
        // transfer.
        if (doc->GetTextTransferState() != TEXT_STATE_CAPTURING)
            return;
        doc->StopTextTransfer();
        doc->OnTraceCap(TRACEACT_TYPE(3));
    }
    // Works as a switch: a call during a capture ends it and answers TRUE without starting one on
    // the new path. The path is checked before that, so even the ending call needs a valid one.
    static BOOL Capture(D* doc, LPCSTR path)
    {
        char full[MAX_PATH];
        // A relative path is resolved against the current directory; one that does not fit into
        // MAX_PATH characters fails here.
        if (!path || !*path || !_fullpath(full, path, MAX_PATH))
            return FALSE;
        // The file's folder must exist.
        CString folder(full);
        int slash = folder.ReverseFind('\\');
        if (slash < 0)
            return FALSE;
        // The backslash is kept on purpose: for "C:\a.txt" this asks about "C:\", the root, while
        // "C:" alone would mean the current directory of that drive.
        DWORD attributes = GetFileAttributesA(folder.Left(slash + 1));
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return FALSE;
        // Without a text-transfer object nothing can capture: not a success.
        if (!doc->m_capture || !doc->m_capture->m_transfer)
            return FALSE;
        switch (doc->GetTextTransferState()) {
        case TEXT_STATE_CAPTURING:
            EndCapture(doc);
            return TRUE;
        case TEXT_STATE_SENDING:
            return TRUE;
        default:
            break;
        }
        if (!doc->StartCapture(full)) {
            doc->OnTraceCap(TRACEACT_TYPE(3));
            return FALSE;
        }
        doc->OnTraceCap(TRACEACT_TYPE(2));
        return TRUE;
    }

    static BOOL SendLiteral(D* doc, LPCSTR text)
    {
        if (!doc->IsConnected())
            return FALSE;
        BSTR literal = AfxAllocBstrFromAnsi(text ? text : "");
        BSTR translated = doc->TranslateLiteral(literal);
        doc->SendString(AnsiOf(translated));
        // TranslateLiteral may hand back the string it was given; freeing both without this test
        // would then free one string twice.
        if (translated != literal)
            SysFreeString(translated);
        SysFreeString(literal);
        return TRUE;
    }
    // If either size is zero or negative, both are dropped and automatic sizing is turned on: (0,
    // 12) does not set a height of 12, unlike the FontHeight property. The unused last parameter
    // must stay, as the entry declares three.
    static void SetFontSize(D* doc, long width, long height, const VARIANT*)
    {
        if (width <= 0 || height <= 0)
            doc->SetFontSize(0, 0, TRUE);
        else
            doc->SetFontSize(int(width), int(height), FALSE);
    }
    static BOOL SendKey(D* doc, LPCSTR name)
    {
        CMouseActionMap* map = MouseActionsOf(doc);
        return map && name ? map->TypeNamedKey(name, TRUE) : FALSE;
    }
    // The file goes to the screen only, through Echo above with its notation translated, while
    // TransmitFile sends its pieces to the host.
    static BOOL TypeFile(D* doc, LPCSTR path)
    {
        return ForEachPiece(path, 4096, [&](const CString& piece) { Echo(doc, piece); });
    }
    static BOOL TransmitFile(D* doc, LPCSTR path)
    {
        return ForEachPiece(path, 16384, [&](const CString& piece) { doc->SendString(piece); });
    }
    static BOOL TransferProtocol(D* doc, LPCSTR name)
    {
        const int mask = doc->GetTransferProtocols();
        const XferProtocolName* known = FindXferProtocol(name);
        // The protocol must be known and also offered by this session. With a session mask of 5, a
        // protocol whose mask is 2 gives 5 & 2 = 0, and the script gets the error instead of
        // FALSE.
        if (!known || !(known->mask & mask))
            ThrowAutomationError(423);
        CTransferClient* client = doc->GetTransferClient();
        if (!client)
            return FALSE;
        switch (client->ChooseByName(name, mask)) {
        case XFER_CHOICE_UNKNOWN:
            ThrowAutomationError(423);
        case XFER_CHOICE_DONE:
            // The choice may show in the menu, so it is refreshed once the client has accepted it.
            doc->UpdateMenu(doc->GetView());
            return TRUE;
        default:
            return FALSE;
        }
    }
    static BOOL LoadKeyboardMap(D* doc, LPCSTR name)
    {
        CString map(name ? name : "");
        if (!doc->LoadKeymap(&map))
            return FALSE;
        // Recorded only after a successful load, so a failed one leaves the old name in place.
        // LoadKeymap got the string's address, so the name it leaves there is the one that is
        // kept.
        if (CSessionKeymap* keymap = doc->GetSessionKeymap())
            keymap->MapName() = map;
        return TRUE;
    }
    static BSTR GetEmulationInfo(D* doc, short index)
    {
        // Index 0 gives the emulation's name; any other index gives the terminal model's.
        return index == 0 ? doc->GetEmulationName() : doc->GetTerminalModelName();
    }
    // Without a buttons palette component (none is installed here) both answer FALSE.
    static BOOL LoadCorvalinButtons(D* doc, LPCSTR name)
    {
        IButtonPalette* palette = doc->m_buttons;
        if (!palette)
            return FALSE;
        // An empty name loads nothing and only makes the palette visible. The document is marked
        // as modified even if the palette was already shown.
        if (!name || !*name) {
            if (!palette->IsShown() && FAILED(palette->Show(TRUE)))
                return FALSE;
            doc->SetModifiedFlag(TRUE);
            return TRUE;
        }
        if (palette->LoadPalette(name) < 0)
            return FALSE;
        doc->SetModifiedFlag(TRUE);
        return TRUE;
    }
    static BOOL UnloadCorvalinButtons(D* doc) { return doc->m_buttons && SUCCEEDED(doc->m_buttons->Show(FALSE)); }
};

// Names not found in this map are looked up in the map of COrvaBaseDoc, so scripts reach the
// session members through the same object.
typedef CEmAutomationMembers E;
BEGIN_DISPATCH_MAP(CAllEmDoc, COrvaBaseDoc)
    AUTO_PROPERTY_GET("Transfer", E::GetTransfer, VT_DISPATCH)
    AUTO_PROPERTY("Column", E::GetColumn, E::SetColumn, VT_I4)
    AUTO_PROPERTY("Row", E::GetRow, E::SetRow, VT_I4)
    AUTO_PROPERTY("Page", E::GetPage, E::SetPage, VT_I4)
    AUTO_PROPERTY_GET("TotalRows", E::GetTotalRows, VT_I4)
    AUTO_PROPERTY_GET("TotalColumns", E::GetTotalColumns, VT_I4)
    AUTO_PROPERTY_GET("TotalPages", E::GetTotalPages, VT_I4)
    AUTO_PROPERTY("Online", E::GetOnline, E::SetOnline, VT_BOOL)
    AUTO_PROPERTY("CaptureFileHandling", E::GetCaptureFileHandling, E::SetCaptureFileHandling, VT_I2)
    AUTO_PROPERTY("FontHeight", E::GetFontHeight, E::SetFontHeight, VT_I4)
    AUTO_PROPERTY("FontWidth", E::GetFontWidth, E::SetFontWidth, VT_I4)
    AUTO_PROPERTY("FontAutoSize", E::GetFontAutoSize, E::SetFontAutoSize, VT_BOOL)
    AUTO_PROPERTY_GET("MouseRow", E::GetMouseRow, VT_I4)
    AUTO_PROPERTY_GET("MouseCol", E::GetMouseCol, VT_I4)
    AUTO_PROPERTY_GET("InitialMouseRow", E::GetInitialMouseRow, VT_I2)
    AUTO_PROPERTY_GET("InitialMouseCol", E::GetInitialMouseCol, VT_I2)
    AUTO_PROPERTY("TranslateText", E::GetTranslateText, E::SetTranslateText, VT_BOOL)
    AUTO_PROPERTY("TranslateBinary", E::GetTranslateBinary, E::SetTranslateBinary, VT_BOOL)
    AUTO_METHOD("ScreenText", E::ScreenText, VT_BSTR, VTS_I2 VTS_I2 VTS_I2 VTS_I4)
    AUTO_METHOD("EmulationStatus", E::EmulationStatus, VT_BSTR, VTS_I2)
    AUTO_METHOD("Send", E::Send, VT_EMPTY, VTS_BSTR)
    AUTO_METHOD("ScreenToFile", E::ScreenToFile, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("Echo", E::Echo, VT_EMPTY, VTS_BSTR)
    AUTO_METHOD("Capture", E::Capture, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("EndCapture", E::EndCapture, VT_EMPTY, VTS_NONE)
    AUTO_METHOD("SendLiteral", E::SendLiteral, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("SetFontSize", E::SetFontSize, VT_EMPTY, VTS_I4 VTS_I4 VTS_VARIANT)
    AUTO_METHOD("SendKey", E::SendKey, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("TypeFile", E::TypeFile, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("TransmitFile", E::TransmitFile, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("TransferProtocol", E::TransferProtocol, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("LoadKeyboardMap", E::LoadKeyboardMap, VT_BOOL, VTS_BSTR)
    AUTO_PROPERTY_PARAM_GET("EmulationInfo", E::GetEmulationInfo, VT_BSTR, VTS_I2)
    AUTO_METHOD("LoadCorvalinButtons", E::LoadCorvalinButtons, VT_BOOL, VTS_BSTR)
    AUTO_METHOD("UnloadCorvalinButtons", E::UnloadCorvalinButtons, VT_BOOL, VTS_NONE)
END_DISPATCH_MAP()

int CAllEmDoc::KeystrokeToWait(const WAIT_KEYSTROKE* key, const WAIT_KEYRECORD* record)
{
    // Keys are offered to the wait only while a script is waiting, so earlier typing does not
    // count towards it. The answer is 1 whether or not a wait took the key.
    if (CDocAutomation* automation = GetAutomation())
        if (CWaitBase* wait = automation->GetWait(WAITKIND_KEY))
            if (wait->IsWaiting())
                wait->OnKeystroke(key, record);
    return 1;
}
