// The file dialogs of capture and paste from file: below the standard file
// controls they show whether international characters are converted and
// open the session options to change that.
#pragma once

#include <host/cvutil32.h>
#include <host/eventmgr.h>

// What both dialogs share: the conversion check and text, and the buttons
// that open the session options sheet.
class CConvertFileDlg : public CLocalizedFileDialog {
public:
    CConvertFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent, UINT fullTemplate,
                    UINT childTemplate, IEventManager* events, UINT captionID, UINT okID, UINT convertedID);

    BOOL m_convert = FALSE;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void RefreshConversionText();
    // The session options sheet of the active session, on page.
    void OpenSessionOptions(int page, UINT button);
    virtual int PropertiesPage() const = 0;

    IEventManager* m_events;   // the session's; not referenced

private:
    UINT m_captionID, m_okID, m_convertedID;
};

class CCaptureFileDlg : public CConvertFileDlg {
public:
    CCaptureFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent, UINT fullTemplate,
                    UINT childTemplate, IEventManager* events, BOOL conversionAvailable);

    BOOL m_copyScreen = FALSE;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    int PropertiesPage() const override { return 0; }

private:
    BOOL m_conversionAvailable;
};

class CPasteFileDlg : public CConvertFileDlg {
public:
    CPasteFileDlg(BOOL open, LPCSTR defExt, LPCSTR filter, LPCSTR fileName, CWnd* parent, UINT fullTemplate,
                  UINT childTemplate, IEventManager* events);

protected:
    BOOL OnInitDialog() override;
    int PropertiesPage() const override { return 1; }
};
