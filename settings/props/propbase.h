// The page base of the emulation property sheet. Every page of the sheet
// derives from CPropBase: its template comes from the personality module's
// language module (module key of the module's descriptor, current language),
// its description line (control 1022) is drawn at normal weight, and it moves
// its fields to and from the session's settings records in ExchangeSettings.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <host/cvutil32.h>

class CTextEngine;
class CEmulationPropData;

// The settings records a sheet's pages edit: a Wyse session's text engine
// (its screen, emulator, key translator and printer), or a VT420 session's
// settings record. The one the session does not have is null.
struct CPropRecords {
    CTextEngine* engine = nullptr;
    CEmulationPropData* vtData = nullptr;
};

// Moves one value between a page field and a record member (toRecord: field to member).
template <class Field, class Member>
void PropMove(Field& field, Member& member, BOOL toRecord)
{
    if (toRecord)
        member = Member(field);
    else
        field = Field(member);
}

class CPropBase : public CLocalizedPropertyPage {
    DECLARE_DYNAMIC(CPropBase)
public:
    enum { IDC_DESCRIPTION = 1022 };
    explicit CPropBase(UINT templateId);

    // The sheet's exchange: FALSE copies the page's records into its fields,
    // TRUE the fields back into the records. A page calls its own
    // ExchangeSettings with the record it edits; a record that is missing is
    // left alone.
    virtual void ExchangeRecords(CPropRecords& records, BOOL toRecords) = 0;

    // Appends count strings of consecutive ids from firstId to a combo box.
    void FillComboRange(UINT controlId, UINT firstId, int count);
    // Appends the strings of ids[0 .. count) in order; nothing for count < 1.
    void FillComboFromTable(UINT controlId, const UINT* ids, int count);

    // Enables or disables the page's controls of these ids.
    void EnableControls(const int* ids, int count, BOOL on);
    // The history size of a page, in K bytes.
    static int ClampHistorySize(int kilobytes) { return kilobytes < 4 ? 4 : kilobytes > 1024 ? 1024 : kilobytes; }

    // The description line's font (valid while the page window exists).
    CFont& CaptionFont() { return m_captionFont; }

protected:
    BOOL OnInitDialog() override;

    CFont m_captionFont;
    LOGFONTA m_fontDescription{};
};
