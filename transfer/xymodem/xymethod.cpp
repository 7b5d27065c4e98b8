// The XMODEM and YMODEM protocol classes.
#include "xymethod.h"
#include "resource.h"

namespace {

// Both tables fill the same structure, so one method class serves both protocols. The property ids
// and section name differ per module, which lets the shared code compare against the table instead
// of testing for a protocol.
const XYmodemInfo kXmodemInfo = {
    {"TransferMethod\\XMODEM", "XMODEM", 2021}, FALSE, "Xfer-XMODEM", IDD_XMODEM_PROPERTIES, 2012, 2013, 2014,
    2015, 2016, XP_XMODEMPacketSize, XP_XMODEMCheckSumType, XP_XMODEMStreaming};
const XYmodemInfo kYmodemInfo = {
    {"TransferMethod\\YMODEM", "YMODEM", 2024}, TRUE, "Xfer-YMODEM", IDD_YMODEM_PROPERTIES, 2015, 2016, 2017,
    2018, 2019, XP_YMODEMPacketSize, XP_YMODEMCheckSumType, XP_YMODEMStreaming};

// One dialog class for both modules; the YMODEM template has no packet or check controls.
class CXYmodemPropertiesDlg : public CLocalizedDialog {
public:
    // The dialog keeps a reference to the caller's record, so that record must outlive it.
    CXYmodemPropertiesDlg(CWnd* parent, const XYmodemInfo& info, LANGID language, XYmodemSettings& record)
        : CLocalizedDialog(info.dialogId, info.module.moduleKey, language, parent), r(record)
    {
        SetHelpMap(info.module.helpFileId, nullptr);
    }

protected:
    // Runs in both directions: the locals carry the record to the controls on load, and back on
    // save. A failed range check throws out of here before the write-back, so the record is never
    // left half updated.
    void DoDataExchange(CDataExchange* pDX) override
    {
        int overwrite = r.overwriteExisting, streaming = r.streaming;
        int total = r.totalRetries, consecutive = r.consecutiveRetries;
        int packet = r.packetSize, check = r.checkType;
        DDX_Check(pDX, IDC_XY_OVERWRITE, overwrite);
        DDX_Text(pDX, IDC_XY_TOTAL, total);
        DDV_MinMaxInt(pDX, total, 0, 99);
        DDX_Text(pDX, IDC_XY_CONSECUTIVE, consecutive);
        DDV_MinMaxInt(pDX, consecutive, 1, 99);
        DDX_Check(pDX, IDC_XY_STREAMING, streaming);
        // The template decides: without this control the radio groups are not exchanged, as
        // looking up a missing control would fail.
        BOOL xmodem = GetDlgItem(IDC_XY_PACKET128) != nullptr;
        if (xmodem) {
            DDX_Radio(pDX, IDC_XY_PACKET128, packet);
            DDX_Radio(pDX, IDC_XY_CHECKSUM, check);
        }
        if (pDX->m_bSaveAndValidate) {
            r.overwriteExisting = overwrite;
            r.totalRetries = total;
            r.consecutiveRetries = consecutive;
            r.streaming = streaming;
            // Without those controls the record keeps the packet and check values it came with.
            if (xmodem) {
                r.packetSize = packet;
                r.checkType = check;
            }
        }
    }

    XYmodemSettings& r;
};

}  // namespace

CXferKitMethod::CXferKitMethod(const XYmodemInfo& moduleInfo) : CXferLinkImp(moduleInfo.module), info(moduleInfo)
{
    translateHook.promptBeforeOverwrite = !settings.overwriteExisting;
}

CXferXmodem::CXferXmodem() : CXferKitMethod(kXmodemInfo) {}
CXferYmodem::CXferYmodem() : CXferKitMethod(kYmodemInfo) {}

// The dialog edits a copy, so Cancel leaves the settings untouched. Changes reach the engine at
// the next MakeEngine call.
INT_PTR CXferKitMethod::Properties(CWnd* parent)
{
    XYmodemSettings copy = settings;
    CXYmodemPropertiesDlg dialog(parent, info, LANGID(language), copy);
    INT_PTR r = dialog.DoModal();
    if (r == IDOK)
        settings = copy;
    return r;
}

// Packet size is stored as a radio index but reported in bytes: 0 gives 128, 1 gives 1024,
// anything else 0. The check type comes back through text with a result of 0; with a null text the
// request falls through to the base class.
long CXferKitMethod::GetProperty(XferProperty which, CString* text)
{
    if (which == info.packetProperty)
        return settings.packetSize == 0 ? 128 : settings.packetSize == 1 ? 1024 : 0;
    if (which == info.streamingProperty)
        return long(settings.streaming);
    if (which == info.checkProperty && text) {
        *text = settings.checkType == 0 ? "SIMPLE" : settings.checkType == 1 ? "CRC16" : "";
        return 0;
    }
    return CXferLinkImp::GetProperty(which, text);
}

void CXferKitMethod::SetProperty(XferProperty which, long value, LPCSTR text)
{
    if (which == info.packetProperty) {
        // Other sizes are ignored and the old index stays; 1024 stores 1, 128 stores 0.
        if (value == 128 || value == 1024)
            settings.packetSize = value == 1024;
    } else if (which == info.streamingProperty) {
        settings.streaming = DWORD(value);
    } else if (which == info.checkProperty && text) {
        // Case does not matter, so "crc16" selects 1; an unknown name changes nothing.
        if (lstrcmpiA(text, "SIMPLE") == 0)
            settings.checkType = 0;
        else if (lstrcmpiA(text, "CRC16") == 0)
            settings.checkType = 1;
    }
}

int CXferKitMethod::UpdateMenu(long)
{
    CMenu* menu = MainMenu();
    if (!menu)
        return 1;
    SetMenuText(menu, propertiesMenuText, XFER_CMD_PROPERTIES, info.propertiesMenu);
    SetMenuText(menu, sendMenuText, XFER_CMD_SEND, info.sendMenu);
    SetMenuText(menu, receiveMenuText, XFER_CMD_RECEIVE, info.receiveMenu);
    RemoveMenuItem(menu, 11101);
    RemoveMenuItem(menu, 11102);
    return 0;
}

BOOL CXferKitMethod::DoConfig(IConfigReadWrite* store)
{
    if (!store || FAILED(store->SelectSection(info.section)))
        return FALSE;
    // The store works on a BOOL while the setting is a DWORD, so the value passes through a local
    // and comes back as exactly 0 or 1; a stored 5 becomes 1.
    auto flag = [&](LPCSTR key, DWORD& word) {
        BOOL value = word != 0;
        store->ExchangeBoolByName(key, &value);
        word = value != FALSE;
    };
    flag("OverWriteExistingFile", settings.overwriteExisting);
    store->ExchangeIntByName("TotalRetries", &settings.totalRetries);
    store->ExchangeIntByName("ConsecutiveRetries", &settings.consecutiveRetries);
    if (!info.batch) {
        store->ExchangeIntByName("PacketLength", &settings.packetSize);
        store->ExchangeIntByName("XMODEMErrorCheckType", &settings.checkType);
    }
    flag("UseGProtocol", settings.streaming);
    // The exchange may have changed the overwrite setting, and the hook holds its inverse, so it
    // is derived again.
    translateHook.promptBeforeOverwrite = !settings.overwriteExisting;
    return TRUE;
}

// Streaming is tested before packet size, so XMODEM with streaming on and packet index 0 still
// gets the 1K streaming engine. The engine receives a pointer to this object's hook and must not
// outlive it.
std::unique_ptr<GFTransfer> CXferKitMethod::MakeEngine(GFSerial& serial, CXferMonitor& monitor)
{
    monitor.totalRetryLimit = int(settings.totalRetries);
    monitor.consecutiveRetryLimit = int(settings.consecutiveRetries);
    translateHook.promptBeforeOverwrite = !settings.overwriteExisting;
    GFTranslateHook* hook = &translateHook;
    if (info.batch) {
        if (settings.streaming)
            return std::unique_ptr<GFTransfer>(new GFYmodemG(serial, monitor, hook));
        return std::unique_ptr<GFTransfer>(new GFYmodem(serial, monitor, hook));
    }
    if (settings.streaming)
        return std::unique_ptr<GFTransfer>(new GFXmodem1KG(serial, monitor, hook));
    if (settings.packetSize == 1)
        return std::unique_ptr<GFTransfer>(new GFXmodem1K(serial, monitor, hook));
    return std::unique_ptr<GFTransfer>(new GFXmodem(serial, monitor, hook));
}

// The temporary engine lives until Send returns, so it is gone before RunTransfer destroys the
// monitor and serial objects it was given.
int CXferKitMethod::ProtocolSend(GFSerial& serial, CXferMonitor& monitor)
{
    return MakeEngine(serial, monitor)->Send(names);
}

// DoReceive has emptied names if it ended in a backslash, having tried to make that directory
// current; otherwise names arrives here unchanged.
int CXferKitMethod::ProtocolReceive(GFSerial& serial, CXferMonitor& monitor)
{
    return MakeEngine(serial, monitor)->Receive(names);
}
