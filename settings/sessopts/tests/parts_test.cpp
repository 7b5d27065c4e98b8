// The character-set names of code pages and the file finder of the Macros
// page, from the sheet's library with this program's copy of its resources.
#include "sessopts.h"

#include <testsupport/testmain.h>
#include <testsupport/wintest.h>

#include <gtest/gtest.h>

#include <string>

ORVA_GUID(CLSID_SessoptsTestModule, 0x5C2E8A41, 0x1D7B, 0x4F36, 0xA8, 0x95, 0x62, 0x0B, 0xE4, 0x3F, 0x7C, 0x19);
// The extern gives the descriptor external linkage, which a const object at namespace scope would
// otherwise lack. CodePageName takes its moduleKey below, and main passes the whole descriptor to
// RunTests.
extern const ModuleDescriptor g_moduleDescriptor = {&CLSID_SessoptsTestModule, "SESSOPTSTEST", "Personality\\SESSOPTSTEST",
                                                    "Session options test", -1, "Personality\\SESSOPTSTEST", 0};

namespace {

// The process id in the name keeps two runs at the same time out of each other's folder, which
// matters because the finder test counts files.
std::string Folder()
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "sessoptsfind" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

TEST(CharacterSetNames, CodePagesWithAndWithoutTheirOwnName)
{
    struct Case {
        UINT codePage;
        const char* name;
    } cases[] = {{437, "U.S. PC-ASCII"}, {850, "Codepage 850 (International)"}, {866, "Codepage 866 (Russian)"},
                 {869, "Codepage 869 (Modern Greek)"}, {1252, "Current Codepage"}, {0, "Current Codepage"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.name, std::string(CCharacterConversionPage::CodePageName(c.codePage, g_moduleDescriptor.moduleKey, 0))) << c.codePage;
}

TEST(FileFinder, FilesOfAPatternWithDirectoriesOnlyWhenAsked)
{
    std::string folder = Folder();
    orvatest::WriteFile(folder + "\\one.cvm", "");
    orvatest::WriteFile(folder + "\\two.cvm", "");
    // This directory's name matches the pattern too, so only the attribute mask can keep it out of
    // the results.
    CreateDirectoryA((folder + "\\three.cvm").c_str(), nullptr);
    // Mask 0 finds one.cvm and two.cvm, a count of 2; the directory mask adds three.cvm, a count
    // of 3.
    for (DWORD mask : {DWORD(0), DWORD(FILE_ATTRIBUTE_DIRECTORY)}) {
        CFileFinder finder((folder + "\\*.cvm").c_str(), mask);
        EXPECT_EQ(folder + "\\", std::string(finder.Folder()));
        WIN32_FIND_DATAA found;
        std::string names;
        while (finder.FindNext(&found) == 0)
            names += std::string(found.cFileName) + " ";
        // One more call past the end must give the end code again, and the count checked next must
        // not grow from it.
        EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), finder.FindNext(&found)) << "after the end";
        EXPECT_EQ(mask ? 3 : 2, finder.Count()) << names;
        EXPECT_EQ(mask != 0, names.find("three.cvm") != std::string::npos) << names;
    }
    // A missing folder ends the search like an empty one, with ERROR_NO_MORE_FILES. The null
    // pointer is allowed here since there is no file to hand back.
    CFileFinder none((folder + "\\missing\\*.cvm").c_str(), 0);
    EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), none.FindNext(nullptr));
    for (const char* name : {"\\one.cvm", "\\two.cvm"})
        DeleteFileA((folder + name).c_str());
    // RemoveDirectoryA takes only empty directories, so the contents go before the folder itself.
    RemoveDirectoryA((folder + "\\three.cvm").c_str());
    RemoveDirectoryA(folder.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    orvatest::TestMainOptions options;
    options.servers = {"orvasvc.dll"};
    options.module = &g_moduleDescriptor;
    return orvatest::RunTests(argc, argv, options);
}
