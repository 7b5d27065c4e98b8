// The emulator document's side of file transfer: its transfer client and the
// choice of the session's transfer method.
#include "xferclient.h"

#include <allemdoc.h>
#include <host/configstore.h>
#include <host/hostapp.h>
#include <host/inventory.h>

// Chooses and holds the document's file transfer method. ChooseTransferMethod makes the client
// when it can, then passes TryTransferMethod either the one name from the session file or a list
// of candidates, and records the name that worked. That name later decides in DeleteTransferClient
// whether a method has to be asked to shut down.
void CAllEmDoc::CreateTransferClient()
{
    if (m_transferClient || !m_inventory || !m_events)
        return;
    HANDLE category = nullptr;
    if (m_inventory->OpenItem(nullptr, "TransferMethod", &category) != S_OK || !category)
        return;
    m_transferClient = new CTransferClient(m_events, this);
}

void CAllEmDoc::DeleteTransferClient()
{
    if (!m_transferClient)
        return;
    if (!m_transferClient->GetName().IsEmpty())
        m_transferClient->Shutdown();
    delete m_transferClient;
    m_transferClient = nullptr;
}

int CAllEmDoc::TryTransferMethod(LPCSTR name, REFCLSID clsid)
{
    if (!m_transferClient)
        return 1;
    // FTP alone depends on an installed utility; refusing here leaves the method in use untouched.
    if (IsEqualCLSID(clsid, XferFtpClass())) {
        CHostApp* host = OrvaGetHostApp();
        if (!host || !host->IsUtilityInstalled("FTP"))
            return 1;
    }
    return m_transferClient->CreateMethod(clsid, name ? name : "", m_connection, GetView());
}

void CAllEmDoc::ChooseTransferMethod(IConfigReadWrite* store)
{
    CreateTransferClient();
    if (!m_transferClient)
        return;
    CString chosen;
    if (store) {
        CString name;
        store->GetString("Session Settings", "Xfer Method", "FTP", name, 0);
        ITEMInfo info = {};
        // A saved name that is not installed or cannot be created gets no substitute: chosen stays
        // empty.
        if (!name.IsEmpty() && GetCOMItemInfo(name, "TransferMethod", &info) &&
            TryTransferMethod(name, info.clsid) == 0)
            chosen = name;
    } else {
        CString comm = m_commMethod ? m_commMethod->name : CString();
        if (comm != "MSAppc" && comm != "NVAppc") {
            // Telnet, for example, tries FTP, then ZMODEM, KERMIT, YMODEM and XMODEM, and stops at
            // the first that answers 0.
            const char* first = comm == "MSSNA" ? "IND$FILE" : comm == "Telnet" ? "FTP" : nullptr;
            for (const char* name : {first, "ZMODEM", "KERMIT", "YMODEM", "XMODEM"}) {
                const XferProtocolName* p = FindXferProtocol(name);
                if (p && TryTransferMethod(p->name, p->clsid) == 0) {
                    chosen = p->name;
                    break;
                }
            }
        }
    }
    m_transferClient->SetName(chosen);
}

IDispatch* CAllEmDoc::GetTransfer()
{
    return m_transferClient ? m_transferClient->GetDispatch() : nullptr;
}
