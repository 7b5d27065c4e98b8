// Macro folders of a test program: a host program whose user and workgroup
// macro folders are the test's own, and folders of the temporary folder
// named for this process.
#pragma once

#include <host/hostapp.h>

#include <string>

namespace orvatest {

class CMacroFoldersHostApp : public CHostApp {
public:
    explicit CMacroFoldersHostApp(LPCSTR name) : CHostApp(name) {}
    BOOL GetDirectory(CString& out, int kind, LPCSTR def) override;
    std::string user, workgroup;   // the folders the host program names
};

// A new folder in the temporary folder, named for the tag and this process
// (without a trailing backslash).
std::string MakeTempFolder(const std::string& tag);
// Removes a folder with its files and empty subfolders.
void RemoveFolder(std::string folder);

}  // namespace orvatest
