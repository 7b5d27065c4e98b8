// The Display, Terminal and Keyboard pages of the Wyse emulation property
// sheet: the screen and cursor modes with the scroll-back history
// (TERMINAL_MODES), the terminal model, ACK, block end, host key definitions
// and answerback (CTermOptions), and the special keys (KEYBOARD_SETTINGS).
#pragma once

#include "displaypage.h"

struct TERMINAL_MODES;
struct CTermOptions;
struct KEYBOARD_SETTINGS;

class CPropDisplay : public CDisplayPageBase {
    DECLARE_DYNCREATE(CPropDisplay)
public:
    enum { IDD = 2866 };
    CPropDisplay();
    void ExchangeSettings(TERMINAL_MODES* modes, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_connectTime = 1;
    int m_reverse = 0;
    int m_border3d = 1;
    int m_columns = 0;         // 0 80 columns, 1 132
    int m_controlChars = 0;    // 0 interpret, 1 display
    int m_vertCoupling = 1;
    int m_horzCoupling = 0;
    int m_lines = 0;           // 0 24 lines, 1 25, 2 42, 3 43
    int m_pages = 1;           // page count less one
    int m_widthClears = 0;
    int m_autoWrap = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
};

class CPropTerminal : public CPropBase {
    DECLARE_DYNCREATE(CPropTerminal)
public:
    enum { IDD = 2867, kAnswerbackLength = 20 };
    CPropTerminal();
    void ExchangeSettings(CTermOptions* options, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_sendAck = 0;
    int m_hostKeys = 0;
    int m_answerbackOn = 0;
    CString m_answerback;
    int m_terminalType = 0;    // 0 WYSE-50, 1 WYSE-60
    int m_blockEnd = 0;        // 0 US/CR, 1 CRLF/ETX

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnEnableAnswerback();
    DECLARE_MESSAGE_MAP()
    void EnableAnswerback();
};

class CPropKeyboard : public CPropBase {
    DECLARE_DYNCREATE(CPropKeyboard)
public:
    enum { IDD = 2868 };
    CPropKeyboard();
    void ExchangeSettings(KEYBOARD_SETTINGS* keyboard, BOOL toRecord);
    void ExchangeRecords(CPropRecords& records, BOOL toRecords) override;

    int m_keysActAs = 0;       // 0 terminal keys, 1 Windows keys
    int m_backspace = 0;       // 0 BS, 1 DEL
    int m_enter = 0;           // 0 CR, 1 CR LF, -1 the record's other mode
    int m_marginBell = 0;
    int m_autoRepeat = 0;
    int m_appKeys = 0;
    int m_lfAfterCr = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    int m_enterRecord = 0;     // the record's Enter mode as read
};
