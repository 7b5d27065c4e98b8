/*
 * Holds the printer choice as three strings and converts them to and from DEVNAMES blocks and the
 * session file. The default printer's line passes through BuildDevNames and SetFromDevNames into
 * the members, and CreateDevNames goes the other way. Blocks are returned unlocked and belong to
 * the caller, who frees them with GlobalFree. A printer read from the file is kept only if the
 * spooler can open it; otherwise the default takes its place.
 */
#include "printerdev.h"

#include <commdlg.h>
#include <mbstring.h>
#include <winspool.h>

#include <host/configstore.h>

#include "printerres.h"

namespace {

// Limits both the line read from win.ini and the block built from it.
const int kDeviceBuffer = 788;
const char kSection[] = "Printer Device";

// A printer's driver as the print path names it: the spooler's, never a library named by a file.
const char kSpoolerDriver[] = "winspool";

// Stops at the end of the block as well as at a terminator, so a bad offset or an unterminated
// string cannot read past it. An offset outside the block gives an empty string.
CString DevNamesString(const DEVNAMES* names, SIZE_T size, WORD offset)
{
    if (offset >= size)
        return CString();
    const char* s = reinterpret_cast<const char*>(names) + offset;
    SIZE_T n = 0;
    while (offset + n < size && s[n])
        ++n;
    return CString(s, int(n));
}

BOOL PrinterExists(const CString& name)
{
    HANDLE printer = nullptr;
    // Any failure to open counts as absent, and an empty name is turned down without asking the
    // spooler.
    if (name.IsEmpty() || !::OpenPrinterA(const_cast<LPSTR>(static_cast<LPCSTR>(name)), &printer, nullptr))
        return FALSE;
    ::ClosePrinter(printer);
    return TRUE;
}

// A zeroed DEVNAMES block of size bytes, locked; null (nothing allocated) when out of memory.
DEVNAMES* NewDevNames(SIZE_T size, HGLOBAL* block)
{
    *block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* names = *block ? static_cast<DEVNAMES*>(::GlobalLock(*block)) : nullptr;
    // A block that cannot be locked is freed here, so after a null result the caller has nothing
    // to release.
    if (!names && *block) {
        ::GlobalFree(*block);
        *block = nullptr;
    }
    return names;
}

void ExchangeInt(IConfigReadWrite* store, LPCSTR key, int* value)
{
    // The store works on a DWORD, so the value goes through a copy and comes back whether the
    // store reads or writes.
    DWORD v = DWORD(*value);
    store->ExchangeIntByName(key, &v);
    *value = int(v);
}

}  // namespace

CPrinterDevice::CPrinterDevice() { SetDefaultPrinter(); }

// Splits at the first and the last comma, so further commas stay in the driver: "A,B,C,D" gives A,
// then "B,C", then D. Fewer than two commas give null.
HGLOBAL CPrinterDevice::BuildDevNames(const char* line)
{
    const char* first = line ? strchr(line, ',') : nullptr;
    const char* last = line ? strrchr(line, ',') : nullptr;
    if (!first || !last || first == last)
        return nullptr;
    HGLOBAL block = nullptr;
    DEVNAMES* names = NewDevNames(kDeviceBuffer, &block);
    if (!names)
        return nullptr;
    char* base = reinterpret_cast<char*>(names);
    // All three offsets start at the zero byte behind the header, so each reads as an empty string
    // until its piece is put.
    names->wDeviceOffset = names->wDriverOffset = names->wOutputOffset = sizeof(DEVNAMES);
    names->wDefault = 1;
    // Each piece goes at the next free offset (an empty string stays at offset 8).
    int next = sizeof(DEVNAMES) + 1;
    bool fits = true;
    auto put = [&](const char* from, const char* to, WORD* offset) {
        const int n = int(to - from);
        // The piece and its terminator must leave at least one byte free: from offset 9, at most
        // 777 characters fit. A longer piece fails the whole line instead of being cut.
        if (n + 1 >= kDeviceBuffer - next) {
            fits = false;
            return;
        }
        memcpy(base + next, from, size_t(n));
        base[next + n] = '\0';
        *offset = WORD(next);
        next += n + 1;
    };
    // "Laser,winspool,LPT1:" puts its pieces at offsets 9, 15 and 24 and leaves next at 30, the
    // size the block is cut to.
    put(line, first, &names->wDeviceOffset);
    if (fits)
        put(first + 1, last, &names->wDriverOffset);
    if (fits)
        put(last + 1, last + 1 + strlen(last + 1), &names->wOutputOffset);
    ::GlobalUnlock(block);
    if (!fits) {
        ::GlobalFree(block);
        return nullptr;
    }
    // Done after unlocking, so the block may move. If it fails the old block is still valid and is
    // returned at its full size.
    if (HGLOBAL shrunk = ::GlobalReAlloc(block, SIZE_T(next), GMEM_MOVEABLE))
        block = shrunk;
    return block;
}

HGLOBAL CPrinterDevice::BuildDefaultDevNames()
{
    char line[kDeviceBuffer] = {};
    ::GetProfileStringA("windows", "device", ",,,", line, sizeof line);
    return BuildDevNames(line);
}

// Empty when no block can be built or locked.
CString CPrinterDevice::GetDefaultPrinterName()
{
    CString name;
    if (HGLOBAL block = BuildDefaultDevNames()) {
        if (auto* names = static_cast<DEVNAMES*>(::GlobalLock(block))) {
            name = DevNamesString(names, ::GlobalSize(block), names->wDeviceOffset);
            ::GlobalUnlock(block);
        }
        ::GlobalFree(block);
    }
    return name;
}

// The block stays the caller's. One too small for the header leaves the three strings unchanged.
void CPrinterDevice::SetFromDevNames(HGLOBAL block)
{
    auto* names = block ? static_cast<DEVNAMES*>(::GlobalLock(block)) : nullptr;
    if (!names)
        return;
    const SIZE_T size = ::GlobalSize(block);
    if (size >= sizeof(DEVNAMES)) {
        m_name = DevNamesString(names, size, names->wDeviceOffset);
        m_driver = DevNamesString(names, size, names->wDriverOffset);
        m_port = DevNamesString(names, size, names->wOutputOffset);
    }
    ::GlobalUnlock(block);
}

// When no block can be built the strings keep their old values, so a caller that wants them gone
// must empty them first.
void CPrinterDevice::SetDefaultPrinter()
{
    if (HGLOBAL block = BuildDefaultDevNames()) {
        SetFromDevNames(block);
        ::GlobalFree(block);
    }
}

HGLOBAL CPrinterDevice::CreateDevNames() const
{
    const int device = m_name.GetLength(), driver = m_driver.GetLength(), port = m_port.GetLength();
    HGLOBAL block = nullptr;
    // The 3 is for the terminators. "Laser", "winspool" and "LPT1:" take 8 + 5 + 8 + 5 + 3 = 29
    // bytes, with offsets 8, 14 and 23.
    DEVNAMES* names = NewDevNames(SIZE_T(sizeof(DEVNAMES) + device + driver + port + 3), &block);
    if (!names)
        return nullptr;
    char* base = reinterpret_cast<char*>(names);
    names->wDeviceOffset = sizeof(DEVNAMES);
    names->wDriverOffset = WORD(sizeof(DEVNAMES) + 1 + device);
    names->wOutputOffset = WORD(names->wDriverOffset + driver + 1);
    // Each copy is one byte longer than the string, to bring its terminator along.
    memcpy(base + names->wDeviceOffset, static_cast<LPCSTR>(m_name), size_t(device) + 1);
    memcpy(base + names->wDriverOffset, static_cast<LPCSTR>(m_driver), size_t(driver) + 1);
    memcpy(base + names->wOutputOffset, static_cast<LPCSTR>(m_port), size_t(port) + 1);
    const CString def = GetDefaultPrinterName();
    // The comparison is exact, including case, and an empty name never counts as the default.
    names->wDefault = !m_name.IsEmpty() && _mbscmp(reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(m_name)),
                              reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(def))) == 0;
    ::GlobalUnlock(block);
    return block;
}

int CPrinterDevice::ExchangeConfig(IConfigReadWrite* store)
{
    if (!store) {
        // Clearing the flag is enough to retire the DEVMODE values; the numbers themselves stay in
        // the members.
        SetDefaultPrinter();
        m_hasDevMode = 0;
        return 1;
    }
    store->SelectSection(kSection);
    store->ExchangeStringByName("PrinterName", &m_name);
    store->ExchangeStringByName("PrinterDriver", &m_driver);
    store->ExchangeStringByName("PrinterPort", &m_port);
    // Only reading checks the printer; saving writes the three names as they are.
    if (!store->IsWriting()) {
        // The stored names are data: the printer must be one the spooler knows,
        // and its driver is the spooler's whatever the file says.
        if (!PrinterExists(m_name)) {
            // Not kept: with no default printer either, the session has none.
            m_name.Empty();
            m_driver.Empty();
            m_port.Empty();
            SetDefaultPrinter();
            // The stored DEVMODE values belonged to the printer that is gone, so they are skipped
            // and not applied to the default one.
            m_hasDevMode = 0;
            return 1;
        }
        m_driver = kSpoolerDriver;
    }
    ExchangeInt(store, "IsDevModeInfo", &m_hasDevMode);
    // The flag has just been exchanged, so when reading it is the file's own value that decides.
    // When it is 0 the eight values are neither read nor written.
    if (m_hasDevMode) {
        ExchangeInt(store, "PrnOrientation", &m_orientation);
        ExchangeInt(store, "PrnPaperSize", &m_paperSize);
        ExchangeInt(store, "PrnPaperLength", &m_paperLength);
        ExchangeInt(store, "PrnPaperWidth;", &m_paperWidth);
        ExchangeInt(store, "PrnPrintQuality", &m_printQuality);
        ExchangeInt(store, "PrnDuplex", &m_duplex);
        ExchangeInt(store, "PrnYResolution", &m_yResolution);
        ExchangeInt(store, "PrnCollate", &m_collate);
    }
    return 1;
}

void CPrinterDevice::ReportNoPrinter(const CString& name)
{
    CString format, text;
    if (name.IsEmpty()) {
        if (!text.LoadString(IDS_PRINTER_NONE))
            text = "There is no printer to print on. Install a printer, then choose it in the Print dialog.";
    } else {
        // The resource string is used as a format, so it must keep exactly one %s for the name.
        if (!format.LoadString(IDS_PRINTER_CANNOT_OPEN))
            format = "The printer \"%s\" cannot be opened. Check that it is installed, or choose another printer in "
                     "the Print dialog.";
        text.Format(format, static_cast<LPCSTR>(name));
    }
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}
