// The ZMODEM protocol class: settings of "Xfer-ZMODEM", one engine session
// per transfer on the worker thread, the line over the method's queue ends,
// and the watch for a transfer request in the data passing through.
#pragma once

#include <xferimp.h>
#include <zmodem_receiver.h>
#include <zmodem_sender.h>

#include <memory>

#include "scanner.h"

struct ZmodemSettingsRecord {
    DWORD resumeFile = 0;
    DWORD overwriteExisting = 1;
    DWORD autoReceive = 1;
    DWORD totalRetries = 16;
    DWORD consecutiveRetries = 8;
};

class CXferZmodem : public CXferBufferedImp, public zm::ZmodemOwner, public zm::ZmodemPort {
public:
    CXferZmodem();
    ~CXferZmodem() override;

    int Abort() override;
    INT_PTR Properties(CWnd* parent) override;
    int UpdateMenu(long) override;
    UINT GetSendCaptionId() override { return 2012; }
    UINT GetReceiveCaptionId() override { return 2013; }
    BOOL OverwriteWithoutPrompt() override { return TRUE; }
    void OnFilesSelected() override;
    int StartReceive(BOOL convert) override;
    int DoSend() override;
    int DoReceive() override;
    int OnIdleData(BYTE** cursor, BYTE** end) override;
    BOOL DoConfig(IConfigReadWrite* store) override;
    void EndInterrupted() override;

    BOOL AutoReceiveEnabled() const { return settings.autoReceive; }
    ZmodemSettingsRecord settings;

    // ZmodemOwner.
    zm::ZmodemTransferRecord* Record() override { return &record; }
    zm::ZmodemPort* Port() override { return this; }
    zm::ZmodemSettings Settings() override;
    std::vector<zm::ZmodemSendEntry> FilesToSend() override;
    std::string ReceiveDirectory() override;
    void Translate(uint8_t* data, int length, int toHost) override;
    void UpdateStatus(int filesDone) override;
    // Asked and shown on the UI thread while the worker waits.
    bool AskOverwrite(const std::string& localPath) override;
    void ShowError(int code, const std::string& localPath) override;

    // ZmodemPort over the queue ends.
    int Receive(uint8_t* buffer, int max, int timeoutMs) override;
    int Send(const uint8_t* data, int length) override;
    void Flush(bool receive, bool transmit) override;
    bool GetLineConfig(zm::XferLineConfig& config) override;
    bool SetLineConfig(const zm::XferLineConfig& config) override;
    bool Closing() override { return !running; }

private:
    void ResetRecord();
    void EndTransfer(zm::CZmodemSession* session);
    bool FireLine(LPCSTR name, zm::XferLineConfig& config);
    int AskOnUiThread(const CString& text, UINT style);

    zm::ZmodemTransferRecord record;
    int shown[7] = {0};
    std::unique_ptr<zm::CZmodemSender> sender;
    std::unique_ptr<zm::CZmodemReceiver> receiver;
    CZrqinitScanner scanner;
    std::string receiveDir;
    bool skippedUnasked = false;   // a headless run kept an existing file
};
