/*
 * Answers the two macro folder queries from the object's own strings, and makes and removes
 * temporary folders.
 */
#include <testsupport/macrofolders.h>

namespace orvatest {

// For these two kinds def is ignored: an unset folder answers TRUE with an empty path.
BOOL CMacroFoldersHostApp::GetDirectory(CString& out, int kind, LPCSTR def)
{
    if (kind == HOSTDIR_USER_MACROS)
        out = user.c_str();
    else if (kind == HOSTDIR_WORKGROUP_MACROS)
        out = workgroup.c_str();
    else
        return CHostApp::GetDirectory(out, kind, def);
    return TRUE;
}

std::string MakeTempFolder(const std::string& tag)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Keeps folders of one tag apart: "m" in process 1234 gives m1234_1, then m1234_2.
    static int count = 0;
    std::string folder = std::string(temp) + tag + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++count);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

void RemoveFolder(std::string folder)
{
    while (!folder.empty() && folder.back() == '\\')
        folder.pop_back();
    // A path of backslashes alone ends here, before "\*" could list the drive's root.
    if (folder.empty())
        return;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string path = folder + "\\" + found.cFileName;
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileA(path.c_str());
            else if (found.cFileName[0] != '.')
                RemoveDirectoryA(path.c_str());
        } while (FindNextFileA(find, &found));
        // Closed first, since an open search keeps the folder in use.
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}

}  // namespace orvatest
