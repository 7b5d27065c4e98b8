// The Wyse personality: document, view and frame over the text terminal.
#pragma once

#include "textdoc.h"
#include "textview.h"

class CWyseDoc : public CTextDispDoc {
    DECLARE_DYNCREATE(CWyseDoc)
public:
    CWyseDoc();
    CTextEngine* CreateTextEngine() override;
    void OnNotifyConnected() override;
    BOOL GetDefaultUserScriptFileName(CString& name) override;
    BOOL GetDefaultWorkgroupScriptFileName(CString& name) override;
    BSTR GetEmulationName() override;
    BSTR GetTerminalModelName() override;
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage) override;
};

class CWyseView : public CTextDispView {
    DECLARE_DYNCREATE(CWyseView)
};

class CWyseFrameWnd : public CTextDispFrameWnd {
    DECLARE_DYNCREATE(CWyseFrameWnd)
};
