// The Wyse personality: document, view and frame over the text terminal.
#pragma once

#include "textdoc.h"
#include "textview.h"

class CWyseDoc : public CTextDispDoc {
    DECLARE_DYNCREATE(CWyseDoc)
public:
    CWyseDoc();
    CTextEngine* CreateTextEngine() override;
    CKeymapSet* CreateKeymapSet() override { return m_engine ? new CWyseKeymapSet(m_engine) : nullptr; }
    void OnNotifyConnected() override;
    BOOL GetDefaultUserScriptFileName(CString& name) override;
    BOOL GetDefaultWorkgroupScriptFileName(CString& name) override;
    BSTR GetEmulationName() override;
    BSTR GetTerminalModelName() override;
    void GetScreenLimits(int* lastRow, int* lastColumn, int* lastPage) override;
    void UpdateModelPane(int model) override { UpdatePane(5, model, nullptr); }
};

// The text panes with the Wyse model in pane 5.
class CWyseStatBarChild : public CTextStatBarChild {
public:
    int UpdatePane(int index, int code, LPCSTR data) override;
};

class CWyseView : public CTextDispView {
    DECLARE_DYNCREATE(CWyseView)
};

class CWyseFrameWnd : public CTextDispFrameWnd {
    DECLARE_DYNCREATE(CWyseFrameWnd)
public:
    CTextStatBarChild* AllocStatBarChild() override { return new CWyseStatBarChild; }
};
