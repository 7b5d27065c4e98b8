// The XMODEM and YMODEM protocol classes: one settings record, its section of
// the session file, the properties dialog, and the kit engine for a transfer.
#pragma once

#include "xferlinkimp.h"

#include <memory>

struct XYmodemSettings {
    DWORD overwriteExisting = 0;
    DWORD totalRetries = 10;
    DWORD consecutiveRetries = 10;
    DWORD packetSize = 1;   // 0: 128, 1: 1,024
    DWORD checkType = 1;    // 0: checksum, 1: CRC-16
    DWORD streaming = 0;    // the -G variant
};
static_assert(sizeof(XYmodemSettings) == 24, "six 32-bit words");

// What differs between the two modules.
struct XYmodemInfo {
    XferModuleInfo module;
    BOOL batch;             // YMODEM: names and sizes travel with the files
    LPCSTR section;         // "Xfer-YMODEM"
    UINT dialogId;
    UINT propertiesMenu, sendMenu, receiveMenu;
    UINT sendCaption, receiveCaption;
    XferProperty packetProperty, checkProperty, streamingProperty;
};

class CXferKitMethod : public CXferLinkImp {
public:
    explicit CXferKitMethod(const XYmodemInfo& info);

    INT_PTR Properties(CWnd* parent) override;
    long GetProperty(XferProperty which, CString* text) override;
    void SetProperty(XferProperty which, long value, LPCSTR text) override;
    int UpdateMenu(long) override;
    UINT GetSendCaptionId() override { return info.sendCaption; }
    UINT GetReceiveCaptionId() override { return info.receiveCaption; }
    BOOL AllowsMultipleFiles() override { return info.batch; }
    BOOL SenderSuppliesName() override { return info.batch; }
    BOOL OverwriteWithoutPrompt() override { return settings.overwriteExisting != 0; }
    UINT GetOverwriteQuestionId() override { return IDS_OVERWRITE_QUESTION; }
    BOOL DoConfig(IConfigReadWrite* store) override;
    int ProtocolSend(GFSerial& serial, CXferMonitor& monitor) override;
    int ProtocolReceive(GFSerial& serial, CXferMonitor& monitor) override;

    // The engine the settings choose.
    std::unique_ptr<GFTransfer> MakeEngine(GFSerial& serial, CXferMonitor& monitor);

    enum { IDS_OVERWRITE_QUESTION = 2030 };
    const XYmodemInfo& info;
    XYmodemSettings settings;
};

class CXferXmodem : public CXferKitMethod {
public:
    CXferXmodem();
};

class CXferYmodem : public CXferKitMethod {
public:
    CXferYmodem();
};
