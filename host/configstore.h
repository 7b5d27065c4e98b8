// The host's settings store: INI text files (session files, colour schemes).
#pragma once

#include "hostcom.h"

ORVA_GUID(CLSID_ConfigReadWrite, 0x7A12D8F0, 0x02EF, 0x11CE, 0xA3, 0x33, 0x00, 0x00, 0xC0, 0x9C, 0x98, 0x7D);
ORVA_GUID(IID_IConfigReadWrite,  0x64F60AC0, 0x02EF, 0x11CE, 0xA3, 0x33, 0x00, 0x00, 0xC0, 0x9C, 0x98, 0x7D);

enum { CONFIG_READ = 0, CONFIG_WRITE = 1 };

// Colour table exchanged by ExchangeColorTable: up to 64 COLORREFs, written as
// one key of comma-separated hexadecimal RRGGBB values.
struct CONFIG_COLOR_TABLE {
    int count;                 // entries in use, 0 to 64
    COLORREF colors[64];
};

// A store is opened on one file in one direction. Reading loads the whole
// file at Open; writing keeps every section of the file that this store does
// not change and writes the file at Close (or the last Release).
// Key names given by string id are the strings of that id in the module
// registered under the ModuleKey given to Open (its own language 0x409).
struct IConfigReadWrite : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Open(LPCSTR path, int mode, LPCSTR moduleKey, LPCSTR reserved) = 0;   // 3
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                                                            // 4
    virtual HRESULT STDMETHODCALLTYPE GetPath(CString& out) = 0;                                              // 5
    virtual BOOL STDMETHODCALLTYPE SectionExists(LPCSTR section) = 0;                                         // 6
    virtual HRESULT STDMETHODCALLTYPE SelectSection(LPCSTR section) = 0;                                      // 7
    virtual BOOL STDMETHODCALLTYPE IsWriting() = 0;                                                           // 8
    // Exchanges of the current section: reading leaves the value untouched
    // when the key is missing or malformed; writing stores it.
    virtual HRESULT STDMETHODCALLTYPE ExchangeInt(UINT keyStringId, DWORD* value) = 0;                        // 9
    virtual HRESULT STDMETHODCALLTYPE ExchangeIntByName(LPCSTR key, DWORD* value) = 0;                        // 10
    virtual HRESULT STDMETHODCALLTYPE ExchangeString(UINT keyStringId, CString* value) = 0;                   // 11
    virtual HRESULT STDMETHODCALLTYPE ExchangeStringByName(LPCSTR key, CString* value) = 0;                   // 12
    virtual HRESULT STDMETHODCALLTYPE ExchangeBoolByName(LPCSTR key, BOOL* value) = 0;                        // 13
    virtual BOOL STDMETHODCALLTYPE ReadString(LPCSTR key, CString& out) = 0;                                  // 14
    virtual HRESULT STDMETHODCALLTYPE ExchangeBool(UINT keyStringId, BOOL* value) = 0;                        // 15
    virtual HRESULT STDMETHODCALLTYPE ExchangeColorTable(LPCSTR key, CONFIG_COLOR_TABLE* table) = 0;          // 16
    virtual HRESULT STDMETHODCALLTYPE WriteKey(LPCSTR key, LPCSTR value) = 0;                                 // 17
    virtual HRESULT STDMETHODCALLTYPE DeleteKey(LPCSTR key) = 0;                                              // 18
    virtual HRESULT STDMETHODCALLTYPE GetSectionKeys(CStringArray& out) = 0;                                  // 19
    virtual HRESULT STDMETHODCALLTYPE GetSections(CStringArray& out) = 0;                                     // 20
    // Direct access by section and key, either direction.
    virtual int STDMETHODCALLTYPE GetInt(LPCSTR section, LPCSTR key, int def, int reserved) = 0;              // 21
    virtual HRESULT STDMETHODCALLTYPE GetString(LPCSTR section, LPCSTR key, LPCSTR def, CString& out,
                                                int reserved) = 0;                                            // 22
    virtual HRESULT STDMETHODCALLTYPE WriteInt(LPCSTR section, LPCSTR key, int value) = 0;                    // 23
    virtual HRESULT STDMETHODCALLTYPE WriteString(LPCSTR section, LPCSTR key, LPCSTR value) = 0;              // 24
    virtual HRESULT STDMETHODCALLTYPE DeleteSection(LPCSTR section) = 0;                                      // 25
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;                                                            // 26
    virtual HRESULT STDMETHODCALLTYPE GetCurrentSection(CString& out) = 0;                                    // 27
    virtual HRESULT STDMETHODCALLTYPE ClearSection() = 0;                                                     // 28
};
