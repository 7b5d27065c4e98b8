// The session's printer device: the DEVNAMES blocks of win.ini's device line
// and of a chosen printer, and the "Printer Device" section of a session file
// through the host's settings store, with a real printer of this process.
#include <gtest/gtest.h>

#include <afxwin.h>
#include <commdlg.h>

#include <host/configstore.h>
#include <testsupport/printer.h>
#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <string>

#include "printerdev.h"

namespace {

// MFC expects one application object in the process, made before the tests run.
CWinApp theApp("printer device test");

struct Names {
    // These are copies, so they outlive the block that Read frees. The -1 in isDefault tells a
    // missing block from one whose wDefault is 0 or 1.
    std::string device, driver, port;
    int isDefault = -1;
    size_t size = 0;
};

// The strings of a DEVNAMES block, which is freed.
Names Read(HGLOBAL block)
{
    Names n;
    auto* dn = block ? static_cast<DEVNAMES*>(GlobalLock(block)) : nullptr;
    if (!dn)
        return n;
    const char* base = reinterpret_cast<const char*>(dn);
    n.device = base + dn->wDeviceOffset;
    n.driver = base + dn->wDriverOffset;
    n.port = base + dn->wOutputOffset;
    n.isDefault = dn->wDefault;
    // The size must be asked for while the handle still exists, that is before GlobalFree.
    n.size = GlobalSize(block);
    GlobalUnlock(block);
    GlobalFree(block);
    return n;
}

TEST(PrinterDevice, TheDeviceLineGivesNameDriverAndPort)
{
    // In the valid rows the driver is what lies between the first comma and the last, so a comma
    // within the printer's name pushes the rest of the name into the driver. Rows that are not
    // valid leave the three strings null, and the loop skips them before they are compared.
    struct Case {
        const char* line;
        bool valid;
        const char *device, *driver, *port;
    } cases[] = {
        {"Office,winspool,FILE:", true, "Office", "winspool", "FILE:"},
        {"Big, Printer,winspool,LPT1:", true, "Big", " Printer,winspool", "LPT1:"},  // cut at the first comma
        {",,", true, "", "", ""},
        {"Office,winspool", false},
        {"Office", false},
        {"", false},
    };
    for (const Case& c : cases) {
        HGLOBAL block = CPrinterDevice::BuildDevNames(c.line);
        EXPECT_EQ(c.valid, block != nullptr) << c.line;
        if (!block)
            continue;
        Names n = Read(block);
        EXPECT_EQ(c.device, n.device) << c.line;
        EXPECT_EQ(c.driver, n.driver) << c.line;
        EXPECT_EQ(c.port, n.port) << c.line;
        EXPECT_EQ(1, n.isDefault);
        // The two commas go and three terminators come. For "Office,winspool,FILE:" with 21
        // characters that is 9 + 21 - 2 + 3 = 31 bytes.
        EXPECT_EQ(9 + strlen(c.line) - 2 + 3, n.size) << "the block is shrunk to what it holds: " << c.line;
    }
    // Pieces that do not fit the 788-byte block give none.
    EXPECT_EQ(nullptr, CPrinterDevice::BuildDevNames((std::string(778, 'n') + ",d,p").c_str()));
    // The port alone, at 800 characters, is longer than the whole block.
    EXPECT_EQ(nullptr, CPrinterDevice::BuildDevNames(("n,d," + std::string(800, 'p')).c_str()));
    // Here 700 + 1 + 1 characters, three terminators and the 8-byte header need 713 bytes, well
    // within 788.
    EXPECT_NE(nullptr, CPrinterDevice::BuildDevNames((std::string(700, 'n') + ",d,p").c_str()));
}

TEST(PrinterDevice, ItsOwnBlockHoldsThePrinterAndTellsTheDefault)
{
    CPrinterDevice device;
    device.m_name = "Somewhere Else";
    device.m_driver = "winspool";
    device.m_port = "C:\\out.ps";
    HGLOBAL block = device.CreateDevNames();
    ASSERT_NE(nullptr, block);
    auto* dn = static_cast<DEVNAMES*>(GlobalLock(block));
    // The first string follows the DEVNAMES header directly, which is four WORDs or 8 bytes.
    EXPECT_EQ(8, dn->wDeviceOffset);
    // The 14 characters of "Somewhere Else" and a terminator put the driver at 8 + 15 = 23, and
    // "winspool" with its own puts the port at 23 + 9 = 32.
    EXPECT_EQ(9 + 14, dn->wDriverOffset);
    EXPECT_EQ(9 + 14 + 9, dn->wOutputOffset);
    // Read locks the block again and frees it, so dn must not be used from here on.
    GlobalUnlock(block);
    Names n = Read(block);
    EXPECT_EQ("Somewhere Else", n.device);
    EXPECT_EQ("winspool", n.driver);
    EXPECT_EQ("C:\\out.ps", n.port);
    EXPECT_EQ(0, n.isDefault);
    // Header, the three strings of 14, 8 and 9 characters and three terminators: 42 bytes.
    EXPECT_EQ(8u + 14 + 8 + 9 + 3, n.size);

    // The default printer's own name is marked as the default (when there is one;
    // other programs may change the default meanwhile).
    const CString before = CPrinterDevice::GetDefaultPrinterName();
    // Nothing is set on this device, so it shows what a newly constructed one holds: the default
    // printer.
    CPrinterDevice fresh;
    const int isDefault = Read(fresh.CreateDevNames()).isDefault;
    // If the default changed between the two queries, it is unclear which one the device saw, and
    // the comparison is left out.
    if (before == CPrinterDevice::GetDefaultPrinterName()) {
        EXPECT_EQ(std::string(before), std::string(fresh.m_name));
        EXPECT_EQ(before.IsEmpty() ? 0 : 1, isDefault);
    }

    // A chosen block replaces the three strings; a null one changes nothing.
    device.SetFromDevNames(fresh.CreateDevNames());
    EXPECT_EQ(fresh.m_name, device.m_name);
    device.SetFromDevNames(nullptr);
    EXPECT_EQ(fresh.m_name, device.m_name);
}

// A session file's section read into a device.
struct Loaded {
    CPrinterDevice device;
    std::string path;
    explicit Loaded(const std::string& section)
    {
        path = orvatest::TempPath("printerdev.cvw");
        orvatest::WriteFile(path, "[Printer Device]\r\n" + section);
        IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
        EXPECT_TRUE(store);
        // A constructor cannot use gtest's ASSERT macros, so the failure is recorded above and the
        // return is made by hand. The device then keeps its constructed state.
        if (!store)
            return;
        EXPECT_EQ(S_OK, store->Open(path.c_str(), CONFIG_READ, nullptr, nullptr));
        // Known starting values let the tests tell a key that was read from one that was left
        // alone: an orientation still at -1 was not touched.
        device.m_hasDevMode = 0;
        device.m_orientation = -1;
        EXPECT_EQ(1, device.ExchangeConfig(store));
        store->Release();
    }
    ~Loaded() { DeleteFileA(path.c_str()); }
};

std::string Saved(CPrinterDevice& device)
{
    const std::string path = orvatest::TempPath("printerdev_saved.cvw");
    // A leftover of an earlier run must not pass for the text saved now.
    DeleteFileA(path.c_str());
    IConfigReadWrite* store = orvatest::Create<IConfigReadWrite>(CLSID_ConfigReadWrite, IID_IConfigReadWrite);
    if (!store)
        return {};
    store->Open(path.c_str(), CONFIG_WRITE, nullptr, nullptr);
    device.ExchangeConfig(store);
    // The store is closed before the file is read back, so the text is what the finished save left
    // on disk.
    store->Close();
    store->Release();
    std::string text = orvatest::ReadFile(path);
    DeleteFileA(path.c_str());
    return text;
}

// One flag and the eight values that depend on it. The semicolon belongs to the key of the paper
// width.
const char kDevMode[] = "IsDevModeInfo=1\r\nPrnOrientation=2\r\nPrnPaperSize=9\r\nPrnPaperLength=2970\r\n"
                        "PrnPaperWidth;=2100\r\nPrnPrintQuality=300\r\nPrnDuplex=1\r\nPrnYResolution=300\r\n"
                        "PrnCollate=1\r\n";

TEST(PrinterDevice, AnInstalledPrinterAndItsDevmodeValuesComeBackFromTheFile)
{
    orvatest::FilePrinter printer("prndev");
    ASSERT_TRUE(printer.Installed());
    // The printer's name and port are those of a printer really installed for this test, so the
    // device can find it; the driver is deliberately a different one.
    Loaded l("PrinterName=" + printer.Name() + "\r\nPrinterDriver=evil.dll\r\nPrinterPort=" + printer.Port() + "\r\n" +
             kDevMode);
    CPrinterDevice& d = l.device;
    EXPECT_EQ(printer.Name(), std::string(d.m_name));
    EXPECT_EQ("winspool", std::string(d.m_driver)) << "a driver named by the file is never loaded or kept";
    EXPECT_EQ(printer.Port(), std::string(d.m_port));
    EXPECT_EQ(1, d.m_hasDevMode);
    EXPECT_EQ(2, d.m_orientation);
    EXPECT_EQ(9, d.m_paperSize);
    EXPECT_EQ(2970, d.m_paperLength);
    EXPECT_EQ(2100, d.m_paperWidth);
    EXPECT_EQ(300, d.m_printQuality);
    EXPECT_EQ(1, d.m_duplex);
    EXPECT_EQ(300, d.m_yResolution);
    EXPECT_EQ(1, d.m_collate);
    std::string text = Saved(d);
    EXPECT_NE(std::string::npos, text.find("PrinterName=" + printer.Name())) << text;
    EXPECT_NE(std::string::npos, text.find("PrnPaperWidth;=2100")) << "the key keeps its semicolon";
    EXPECT_NE(std::string::npos, text.find("PrnCollate=1"));

    // Without DEVMODE values the eight keys are not written.
    d.m_hasDevMode = 0;
    text = Saved(d);
    EXPECT_NE(std::string::npos, text.find("IsDevModeInfo=0"));
    // The orientation key stands for all eight here.
    EXPECT_EQ(std::string::npos, text.find("PrnOrientation"));
}

// The default printer as it was before and after a step (other programs may change it).
struct Defaults {
    // Sampled at construction, so a Defaults object has to be made before the step it watches.
    std::string before = std::string(CPrinterDevice::GetDefaultPrinterName()), after;
    // The default is queried a second time here, and a match with either answer passes, so a
    // change made by another program during the step does not fail the test.
    bool Either(const CString& name)
    {
        after = std::string(CPrinterDevice::GetDefaultPrinterName());
        return std::string(name) == before || std::string(name) == after;
    }
};

TEST(PrinterDevice, APrinterThatIsGoneGivesTheDefaultWithoutItsDevmodeValues)
{
    // A name nobody installed, no name at all, a network path and a reserved device name must all
    // end the same way.
    for (const char* name : {"No Such Printer 12345", "", "\\\\server\\share", "NUL"}) {
        Defaults def;
        Loaded l(std::string("PrinterName=") + name + "\r\nPrinterDriver=winspool\r\nPrinterPort=LPT1:\r\n" + kDevMode);
        EXPECT_TRUE(def.Either(l.device.m_name)) << name << " gave " << std::string(l.device.m_name);
        // This happens on a machine without a default printer, where the device has nothing to
        // fall back on.
        if (l.device.m_name.IsEmpty()) {
            EXPECT_TRUE(l.device.m_port.IsEmpty()) << "nothing of the stored printer is kept: " << name;
        }
        // The file says IsDevModeInfo=1, so 0 shows that the flag was dropped along with the
        // printer it belonged to.
        EXPECT_EQ(0, l.device.m_hasDevMode) << name;
        EXPECT_EQ(-1, l.device.m_orientation) << "the DEVMODE keys are not read: " << name;
    }
    // Without a store the device returns to the default printer.
    CPrinterDevice d;
    d.m_name = "elsewhere";
    d.m_hasDevMode = 1;
    Defaults def;
    // The device was given another name and a set flag first, so that the reset is visible.
    EXPECT_EQ(1, d.ExchangeConfig(nullptr));
    if (!def.before.empty()) {
        EXPECT_TRUE(def.Either(d.m_name)) << "not the default printer: " << std::string(d.m_name);
    }
    EXPECT_EQ(0, d.m_hasDevMode);
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.winInit = true;
    return orvatest::RunTests(argc, argv, options);
}
