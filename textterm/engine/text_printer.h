// The printer of a text session: the host's print modes (print controller and
// auto print) collect received text in a bounded buffer, and the host's print
// commands prepare the page's rows; either is printed by one print job that
// the session runs later (Print Direct). The device side (fonts, pages) is the
// session's subclass; this part holds the state the stream needs.
#pragma once
#include <string>

class CTextEngine;
class ISettingsStore;

class CTextPrinter {
public:
    enum { MODE_OFF = 0, MODE_CONTROLLER = 1, MODE_AUTOPRINT = 2 };
    enum { BUFFER_SIZE = 8192 };
    // Status-pane states of the print modes (the document's print pane).
    enum { PANE_IDLE = 0, PANE_PRINTING = 1, PANE_CONTROLLER = 4, PANE_AUTOPRINT = 5 };

    explicit CTextPrinter(CTextEngine* engine) : m_engine(engine) {}
    virtual ~CTextPrinter() = default;
    CTextPrinter(const CTextPrinter&) = delete;
    CTextPrinter& operator=(const CTextPrinter&) = delete;

    // The session-file form of the printer settings (nothing here).
    virtual void SerializeSettings(ISettingsStore* store) { (void)store; }
    // Asks the session to run the print job of the prepared text.
    virtual void PostPrintCommand();

    void SetControllerMode(bool on);
    void SetAutoPrintMode(bool on);
    void PrintModesOff();
    bool IsControllerMode() const { return m_mode == MODE_CONTROLLER; }
    bool IsAutoPrintMode() const { return m_mode == MODE_AUTOPRINT; }
    int Mode() const { return m_mode; }
    // A mode chosen in the settings; takes effect with UpdatePrintMode.
    void SetMode(int mode) { m_mode = mode == MODE_CONTROLLER || mode == MODE_AUTOPRINT ? mode : MODE_OFF; }
    // Reports a changed mode to the session; leaving a mode prints what was collected.
    void UpdatePrintMode();
    void FlushPrintData();

    // A printable run: collected in a print mode; answers whether the screen shows it.
    bool AppendPrintData(const char* bytes, int n);
    // A line feed: CR LF collected in a print mode; answers whether the screen carries it out.
    bool AppendLineEnd();

    // A host print command: the current page's rows from firstRow in printer form.
    void PrintRows(int firstRow, bool protectedAsBlank);
    // The text of the Print Direct job, taken: the host's prepared rows when
    // there are some, else the collected text. False when there is neither.
    bool TakeDirectText(std::string* text, bool* rows = nullptr);
    bool HasDirectText() const { return !m_hostText.empty() || m_buffered > 0; }
    int Buffered() const { return m_buffered; }
    bool HasHostPrintText() const { return !m_hostText.empty(); }

protected:
    CTextEngine* m_engine;
    int m_mode = MODE_OFF;
    int m_reported = MODE_OFF;
    std::string m_hostText;       // rows of a host print command, waiting for the job
    char m_buffer[BUFFER_SIZE];   // text received in a print mode
    int m_buffered = 0;
};
