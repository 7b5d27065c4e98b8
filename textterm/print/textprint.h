// The printer of a text session on Windows: the session's printer settings
// and the print job on a printer device context. Text in printer form (a set
// byte before every character) prints each run in the font of its set.
#pragma once

#include <afxwin.h>

#include <printset.h>
#include <text_printer.h>

class CWinTextPrinter : public CTextPrinter {
public:
    // What a job prints: the selection, the screen, the screen with its
    // history, or the host's print (Print Direct).
    enum { PRINT_SELECTION = 0, PRINT_SCREEN = 1, PRINT_HISTORY = 2, PRINT_DIRECT = 3 };
    enum { LEFT_MARGIN = 20, LINE_CHARS = 207, DEFAULT_LINES_PER_PAGE = 63 };
    // The TrueType face that shows a character set, null for a set without one.
    typedef const char* (*FaceOfSet)(int set);

    CWinTextPrinter(CTextEngine* engine, FaceOfSet faces) : CTextPrinter(engine), m_faces(faces) {}
    ~CWinTextPrinter() override;

    virtual void PrintPage(const char* text, int length, CDC* printer);
    // Makes and selects the font of a set; answers the font selected before.
    virtual HFONT CreatePrinterFont(CDC* printer, int set, HFONT old);

    void Print(int kind, CDC* printer);
    void SerializeSettings(ISettingsStore* store) override { m_settings.Exchange(store); }

    // The settings as the Printer page edits them; a new mode takes effect
    // when the engine applies its settings.
    PRINTER_SETTINGS GetSettings() const;
    void SetSettings(const PRINTER_SETTINGS& settings);
    const PRINTER_SETTINGS& Settings() const { return m_settings; }

private:
    void DeleteFont();
    int Columns() const;

    FaceOfSet m_faces;
    HFONT m_font = nullptr;
    PRINTER_SETTINGS m_settings;
    BOOL m_useDefaultFont = TRUE;
};
