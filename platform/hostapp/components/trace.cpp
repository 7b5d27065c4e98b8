// The trace utility: while a trace runs, every block the session sends or
// receives passes through the utility, which writes it to a text file in the
// user's data folder (Orvanel\Traces) as time, direction, offset, hex and text.
#include <afxwin.h>

#include <host/components.h>
#include <host/cvutil32.h>

#include <shlobj.h>

#include <mutex>
#include <string>

#include "components/orvacomp.h"
#include "components/traceres.h"

namespace comp {
namespace {

std::string Text(UINT id, LANGID language, const std::string& insert = std::string())
{
    CLocalizedString s;
    s.LoadString(id, TRACE_RESOURCE_KEY, language);
    s.Insert(insert.c_str(), 1);
    // The characters are copied into the returned string before s is destroyed, so callers can
    // keep the result.
    return LPCSTR(s);
}

// The short form has milliseconds and a fixed width of 12 characters, which keeps the columns of
// Log aligned; the long form goes into the file name and the header and closing texts.
std::string Now(bool date)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    char text[40];
    if (date)
        snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
    else
        snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

// A session title as a file name: letters, digits and a few marks, at most 64.
std::string FileNamePart(const std::string& title)
{
    std::string out;
    // The unsigned type keeps bytes above 0x7F from reaching isalnum as negative values. A title
    // "COM1: a/b" comes out as "COM1_ a_b".
    for (unsigned char c : title) {
        if (out.size() >= 64)
            break;
        out += isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '.' ? char(c) : '_';
    }
    // Trimming follows the cut at 64, so the cut cannot leave a space or dot at the end, which
    // Windows drops from file names. A title of only dots and spaces ends up empty, and Begin then
    // falls back to another name.
    while (!out.empty() && (out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    while (!out.empty() && (out[0] == ' ' || out[0] == '.'))
        out.erase(0, 1);
    return out;
}

// The folder of the traces, made when missing; empty when it cannot be.
std::string TraceFolder()
{
    char base[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK)
        return {};
    std::string dir = std::string(base) + "\\Orvanel";
    // The result is ignored because the call also fails when the folder already exists; the
    // attribute check below decides, and it also rejects a plain file of that name.
    CreateDirectoryA(dir.c_str(), nullptr);
    dir += "\\Traces";
    CreateDirectoryA(dir.c_str(), nullptr);
    DWORD a = GetFileAttributesA(dir.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) ? dir : std::string();
}

class TraceUtility;

// One direction: the pair spliced into a session queue and its thread.
struct Direction {
    // Pass receives only the Direction, so this is its way back to the stop event and to Log.
    TraceUtility* owner = nullptr;
    IBlockQueue* queue = nullptr;
    IBlockWriter* writer = nullptr;
    IBlockReader* reader = nullptr;
    HANDLE thread = nullptr;
    // Set only once Attach has succeeded, so Unsplice never detaches a pair that the queue does
    // not hold.
    bool attached = false;
    UINT label = 0;
};

// Begin opens the file, writes the header and splices a reader and writer pair into each queue
// given. From then on a block goes from the session's producer into our reader, through Pass and
// Log, and out by our writer to whatever the producer fed before. One thread per direction runs
// Pass; they share the file, the failure flag and the stop event. End undoes this in a fixed
// order: signal, wait for the threads, detach, close the file.
class TraceUtility : public Object<ITraceUtility> {
public:
    // The threads hold pointers into this object and wait on m_stop, so End must finish before the
    // event is closed.
    ~TraceUtility() override
    {
        try {
            End();
        } catch (...) {
        }
        CloseHandle(m_stop);
    }

    int STDMETHODCALLTYPE Start(CView* view, IBlockQueue* sendQueue, IBlockQueue* receiveQueue) override
    {
        try {
            return Begin(view, sendQueue, receiveQueue) ? 0 : 1;
        } catch (...) {
            End();
            return 1;
        }
    }

    int STDMETHODCALLTYPE Stop(CView* view) override
    {
        if (m_file == INVALID_HANDLE_VALUE || view != m_view)
            return 1;
        try {
            End();
        } catch (...) {
        }
        return 0;
    }

    int STDMETHODCALLTYPE SetEventManager(IEventManager*) override { return 0; }

    // Writes one block as lines of 16 bytes; a failed write is noted and the
    // data go on all the same.
    void Log(UINT label, const CommDataBlock* b)
    {
        // A length beyond the payload is cut, so the loop cannot read past the data array.
        const DWORD length = b->length > COMM_BLOCK_PAYLOAD ? COMM_BLOCK_PAYLOAD : b->length;
        const std::string& name = label == IDS_TRACE_SENT ? m_sent : m_received;
        const std::string stamp = Now(false);
        // The whole block is gathered and written in one call, so lines of the two directions
        // never mix within a block.
        std::string out;
        for (DWORD at = 0; at < length; at += 16) {
            char head[16];
            snprintf(head, sizeof head, "  %04lX  ", (unsigned long)at);
            out += stamp + "  " + name + head;
            std::string text;
            // The inner loop runs to 16 even on a short last line, with three blanks per absent
            // byte to keep the text column in place. A block of 20 bytes gives offsets 0000 and
            // 0010, the second with 4 bytes and 12 blanks.
            for (DWORD i = at; i < at + 16; ++i) {
                if (i < length) {
                    char hex[4];
                    snprintf(hex, sizeof hex, "%02X ", b->data[i]);
                    out += hex;
                    const unsigned char c = b->data[i];
                    text += c >= 0x20 && c < 0x7F ? char(c) : '.';
                } else {
                    out += "   ";
                }
            }
            out += " " + text + "\r\n";
        }
        Write(out);
    }

    HANDLE StopEvent() const { return m_stop; }

protected:
    void* Query(REFIID iid) override { return iid == IID_ITraceUtility ? static_cast<ITraceUtility*>(this) : nullptr; }

private:
    bool Begin(CView* view, IBlockQueue* sendQueue, IBlockQueue* receiveQueue)
    {
        if (m_file != INVALID_HANDLE_VALUE || (!sendQueue && !receiveQueue))
            return false;
        m_language = GetCurrentLangID();
        std::string title;
        if (view && view->GetDocument())
            title = FileNamePart(LPCSTR(view->GetDocument()->GetTitle()));
        if (title.empty())
            title = FileNamePart(Text(IDS_TRACE_UNTITLED, m_language));
        if (title.empty())
            title = "Session";
        const std::string folder = TraceFolder();
        std::string stamp = Now(true);
        // Windows allows no colon in a file name, so 07:08:09 becomes 07-08-09.
        for (char& c : stamp)
            if (c == ':')
                c = '-';
        const std::string base = folder + "\\" + title + " " + stamp;
        // Never over another file: the next free number is added.
        for (int n = 1; !folder.empty() && m_file == INVALID_HANDLE_VALUE && n < 100; ++n) {
            m_path = base + (n > 1 ? " (" + std::to_string(n) + ")" : std::string()) + ".txt";
            // CREATE_NEW fails on an existing name instead of truncating it; only that error moves
            // on to " (2)", up to " (99)". Read sharing lets the file be viewed while the trace
            // runs.
            m_file = CreateFileA(m_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (m_file == INVALID_HANDLE_VALUE) {
            AfxMessageBox(Text(IDS_TRACE_NO_FILE, m_language, folder.empty() ? base + ".txt" : m_path).c_str(),
                          MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
        m_view = view;
        m_failed = false;
        m_sent = Text(IDS_TRACE_SENT, m_language);
        m_received = Text(IDS_TRACE_RECEIVED, m_language);
        const size_t width = m_sent.size() > m_received.size() ? m_sent.size() : m_received.size();
        m_sent.resize(width, ' ');
        m_received.resize(width, ' ');
        // The header is written before any splice, so no block line can come ahead of it.
        Write(Text(IDS_TRACE_TITLE, m_language, LPCSTR(view && view->GetDocument() ? view->GetDocument()->GetTitle()
                                                                                   : CString())) +
              "\r\n" + Text(IDS_TRACE_STARTED, m_language, Now(true)) + "\r\n" + Text(IDS_TRACE_LEGEND, m_language) +
              "\r\n\r\n");
        // End leaves the event set. Without this reset, a later trace's thread would quit at its
        // first idle wait while its pair was still attached, and blocks would pile up in the
        // reader.
        ResetEvent(m_stop);
        return Splice(m_send, sendQueue, IDS_TRACE_SENT) && Splice(m_receive, receiveQueue, IDS_TRACE_RECEIVED);
    }

    bool Splice(Direction& d, IBlockQueue* queue, UINT label)
    {
        // A missing queue counts as success; its Direction stays empty and End passes over it.
        if (!queue)
            return true;
        d.owner = this;
        d.label = label;
        IClassFactory* factory = nullptr;
        if (FAILED(CoGetClassObject(CLSID_BlockQueue, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                    reinterpret_cast<void**>(&factory))))
            return false;
        factory->CreateInstance(nullptr, IID_IBlockWriter, reinterpret_cast<void**>(&d.writer));
        factory->CreateInstance(nullptr, IID_IBlockReader, reinterpret_cast<void**>(&d.reader));
        factory->Release();
        if (!d.writer || !d.reader || FAILED(d.writer->Init()) || FAILED(d.reader->Init(BLOCK_QUEUE_DEFAULT_CAPACITY)))
            return false;
        if (FAILED(queue->Attach(d.writer, d.reader)))
            return false;
        // This reference keeps the queue alive until Unsplice has detached from it.
        queue->AddRef();
        d.queue = queue;
        d.attached = true;
        // The thread keeps the address of d, so the Direction must stay in place and unchanged
        // until the thread has ended.
        d.thread = CreateThread(nullptr, 0, Pass, &d, 0, nullptr);
        return d.thread != nullptr;
    }

    // Takes each block, writes it down and passes it on, until told to stop.
    static DWORD WINAPI Pass(void* p)
    {
        auto& d = *static_cast<Direction*>(p);
        const HANDLE stop = d.owner->StopEvent();
        for (;;) {
            CommDataBlock* b = nullptr;
            // WaitBlock hands out queued blocks before it looks at the stop event, so blocks
            // already waiting are still logged and passed on after a stop.
            if (d.reader->WaitBlock(&b, INFINITE, stop) != S_OK || !b)
                break;
            // Logging comes first because a block handed on belongs to the next reader and may be
            // freed at any moment.
            d.owner->Log(d.label, b);
            HRESULT hr = d.writer->PutBlockWait(b, INFINITE, stop);
            // On an abort the block was not taken and is still ours. PutBack places it at the
            // front, ahead of later blocks, so the order holds.
            if (hr == E_ABORT) {
                d.reader->PutBack(b);   // the detach hands it on
                break;
            }
        }
        return 0;
    }

    // Call this only after the thread has ended. Detach moves the blocks left in our reader to the
    // next one, so it must precede the releases.
    void Unsplice(Direction& d)
    {
        if (d.attached)
            d.queue->Detach(d.writer, d.reader);
        d.attached = false;
        for (IUnknown* u : {static_cast<IUnknown*>(d.writer), static_cast<IUnknown*>(d.reader),
                            static_cast<IUnknown*>(d.queue)})
            if (u)
                u->Release();
        d = Direction();
    }

    // Harmless without a running trace: there is no thread to wait for, nothing is attached, and
    // it returns at the file check.
    void End()
    {
        SetEvent(m_stop);
        // A block passed on may be handed over to this thread by the session:
        // the wait lets its messages through.
        for (Direction* d : {&m_send, &m_receive}) {
            while (d->thread) {
                DWORD w = WaitWithMessageLoop(1, &d->thread, FALSE, INFINITE);
                // The quit is only noted here, as the thread must still be waited for; it is
                // posted again once both directions are detached, so the application's own loop
                // sees it.
                if (w == CVU_WAIT_QUIT)
                    m_quit = true;
                else if (w == WAIT_OBJECT_0 || w == WAIT_FAILED)
                    break;
            }
            if (d->thread)
                CloseHandle(d->thread);
            d->thread = nullptr;
        }
        Unsplice(m_send);
        Unsplice(m_receive);
        if (m_quit)
            PostQuitMessage(0);
        m_quit = false;
        if (m_file == INVALID_HANDLE_VALUE)
            return;
        Write("\r\n" + Text(IDS_TRACE_STOPPED, m_language, Now(true)) + "\r\n");
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        m_view = nullptr;
        // A write failure is reported once, here, after the file is closed, and not from the
        // tracing threads.
        if (m_failed)
            AfxMessageBox(Text(IDS_TRACE_WRITE_FAILED, m_language, m_path).c_str(), MB_OK | MB_ICONEXCLAMATION);
    }

    void Write(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_write);
        DWORD done = 0;
        // A short write counts as a failure. After the first one nothing more is written, so the
        // file breaks off there rather than carrying on with a gap.
        if (!m_failed && (!WriteFile(m_file, text.data(), DWORD(text.size()), &done, nullptr) || done != text.size()))
            m_failed = true;
    }

    // Manual reset: one SetEvent stops both threads, and a wait by one does not clear it for the
    // other.
    HANDLE m_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // An open handle is the mark of a running trace, tested by Begin, Stop and End.
    HANDLE m_file = INVALID_HANDLE_VALUE;
    // Kept only to compare with the view passed to Stop.
    CView* m_view = nullptr;
    std::string m_path, m_sent, m_received;
    LANGID m_language = 0x409;
    Direction m_send, m_receive;
    std::mutex m_write;
    bool m_failed = false;
    bool m_quit = false;
};

}  // namespace

IUnknown* CreateTraceUtility() { return static_cast<ITraceUtility*>(new TraceUtility); }

namespace {
const ModuleDescriptor kTraceResources = {nullptr, "CVTrace", TRACE_RESOURCE_KEY, "Trace utility", -1,
                                          TRACE_RESOURCE_KEY, 0};
}
void RegisterTraceResources(HINSTANCE instance) { RegisterModule(1, &kTraceResources, instance); }
void UnregisterTraceResources(HINSTANCE instance) { UnregisterModule(1, &kTraceResources, instance); }

}  // namespace comp
