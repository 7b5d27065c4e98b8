// The pages of a VT420 session's emulation property sheet over the session's
// CEmulationPropData: Display (CDisplayData), Terminal (CTerminalData, with
// the Device Attributes dialog), Keyboard (CKeyboardData) and Tabs (the
// library's 132 tab-stop flags, columns from 0). Their templates are the
// vtemul module's (vtprops.rc2).
#pragma once

#include "displaypage.h"
#include "tabruler.h"

class CDisplayData;
class CTerminalData;
class CKeyboardData;
class CTabData;

// Rows of the terminal-type list: {7-bit controls, level}.
struct VT_TERMINAL_TYPE {
    int sevenBit;
    int level;
};
extern const VT_TERMINAL_TYPE kVTTerminalTypes[8];
// Device attribute codes by list index (6: user-defined).
extern const int kVTDeviceAttributes[7];
// The list index of a device attribute code; 0 for an unknown code.
int VTDeviceAttributeIndex(int code);
// TRUE for an empty tertiary device attribute or one of exactly 8 hexadecimal digits.
BOOL IsValidTertiaryDA(LPCSTR text);

class CPropDisplay : public CDisplayPageBase {
    DECLARE_DYNCREATE(CPropDisplay)
public:
    enum { IDD = 2866 };
    CPropDisplay();
    void ExchangeSettings(CDisplayData* display, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_lines = 0;           // index into 24, 25, 36, 48, 72, 144
    int m_columns = 0;         // 0 80 columns, 1 132
    int m_statusLine = 0;
    int m_controlChars = 0;
    int m_autoWrap = 1;
    int m_reverse = 0;
    int m_connectTime = 1;
    int m_border3d = 1;
    int m_horzCoupling = 0;
    int m_vertCoupling = 1;
    int m_pageCoupling = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CPropTerminal : public CPropBase {
    DECLARE_DYNCREATE(CPropTerminal)
public:
    enum { IDD = 2867, kAnswerbackLength = 30 };
    CPropTerminal();
    void ExchangeSettings(CTerminalData* terminal, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_terminalType = 0;    // row of kVTTerminalTypes
    int m_lockUdk = 0;
    int m_lockFeatures = 0;
    int m_locator = 0;
    int m_answerbackOn = 0;
    CString m_answerback;
    int m_charsetMode = 0;
    int m_nrcSet = 0;
    int m_supplemental = 0;
    int m_daChoice = 0;        // row of kVTDeviceAttributes
    CString m_userDA;
    CString m_tertiaryDA = "00000000";

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnEnableAnswerback();
    afx_msg void OnSelchangeCharsetMode();
    afx_msg void OnSelchangeTerminalType();
    afx_msg void OnDeviceAttributes();
    DECLARE_MESSAGE_MAP()
    void EnableDependents();
};

// The Device Attributes dialog of the Terminal page.
class CDeviceAttributesDlg : public CLocalizedDialog {
public:
    enum { IDD = 2155, kUserDALength = 48 };
    explicit CDeviceAttributesDlg(CWnd* parent);

    int m_choice = 0;
    CString m_userDA;
    CString m_tertiaryDA;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSelchangeAttribute();
    DECLARE_MESSAGE_MAP()
    void EnableUserDA();
};

class CPropKeyboard : public CPropBase {
    DECLARE_DYNCREATE(CPropKeyboard)
public:
    enum { IDD = 2868 };
    CPropKeyboard();
    void ExchangeSettings(CKeyboardData* keyboard, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_fkeys[5] = {1, 1, 1, 1, 1};   // 0 disabled, 1 the key's action, 2 function key
    int m_enter = 0;           // 0 CR, 1 CR-LF, 2 CR-NULL, 3 LF
    int m_backspace = 1;       // 0 BS, 1 DEL
    int m_keypad = 0;          // 0 numeric, 1 application
    int m_cursorKeys = 0;      // 0 cursor, 1 application
    int m_marginBell = 0;
    int m_localEcho = 0;
    int m_autoRepeat = 1;
    int m_breakKey = 1;
    int m_composeKey = 0;
    int m_keysActAs = 0;       // 0 terminal keys, 1 Windows keys

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CPropTabs : public CTabRulerPage {
    DECLARE_DYNCREATE(CPropTabs)
public:
    enum { IDD = 2861, kColumns = 132 };
    CPropTabs();
    // tabs: the library's 132 flags (null: nothing moves).
    void ExchangeSettings(CTabData* tabs, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;
    // A stop at every column that is a multiple of n, column 0 excepted; n = 0 clears them.
    void SetTabsEvery(int n) override;
    BOOL IsStop(int column) const override { return column >= 0 && column < kColumns && m_tabs[column]; }
    BOOL ToggleStop(int column) override;

    int m_tabs[kColumns] = {};
};
