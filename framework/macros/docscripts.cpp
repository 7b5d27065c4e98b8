// Scripts and macros of the session document: the lazily made engine and
// scripts, the login macro, the most recently used macro, the conversion of
// older scripts into macro files, and runs of named macros.
#include "docscripts.h"

#include "macrores.h"

#include <automation.h>
#include <docinternal.h>
#include <host/hostapp.h>
#include <modstart.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Older scripts and macro texts larger than this are refused.
const long kMaxScriptFile = 4L << 20;

// Splits a path into its four parts, with the dot kept in ext. A null path, or one of _MAX_PATH
// characters or more, leaves all parts empty, so callers that test fname see it as having no name.
struct PathParts {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    explicit PathParts(LPCSTR path)
    {
        drive[0] = dir[0] = fname[0] = ext[0] = 0;
        if (path && lstrlenA(path) < _MAX_PATH)
            _splitpath(path, drive, dir, fname, ext);
    }
    // A drive alone is enough: "C:login.osl" and "sub\login.osl" have a location, "login.osl" has
    // none and is searched for in the macro directories.
    bool HasLocation() const { return drive[0] || dir[0]; }
};

// A directory of that name does not count as a file. The time is stored only on success, so
// callers set it to a known value beforehand.
bool FileExists(LPCSTR path, FILETIME* written = nullptr)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExA(path, GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (written)
        *written = data.ftLastWriteTime;
    return true;
}

// The whole file read in text mode (line ends become LF); false when it
// cannot be opened or is too large.
bool ReadTextFile(LPCSTR path, CString& out)
{
    FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reading goes on until the text has passed the limit, by one buffer at most, so the test
    // after the loop can tell a file of exactly 4 MB, which is accepted, from a longer one.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0 && long(text.size()) <= kMaxScriptFile)
        text.append(buffer, n);
    std::fclose(f);
    if (long(text.size()) > kMaxScriptFile)
        return false;
    out = text.c_str();
    return true;
}

// Writes the bytes to a new file; a file that cannot be written whole is removed.
bool WriteNewFile(LPCSTR path, const CString& bytes)
{
    // CREATE_ALWAYS replaces a file already there, which an outdated macro file needs. The share
    // mode of 0 keeps others from opening it half written.
    HANDLE h = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = ::WriteFile(h, (LPCSTR)bytes, DWORD(bytes.GetLength()), &written, nullptr) &&
              written == DWORD(bytes.GetLength());
    // CloseHandle stands first so that the handle is closed even after a failed write; with the
    // operands swapped it would be skipped and the delete below would meet an open file.
    ok = ::CloseHandle(h) && ok;
    if (!ok)
        ::DeleteFileA(path);
    return ok;
}

// A directory of the host with its closing backslash ("" when not set).
CString HostDirectory(int kind)
{
    // An unset directory stays empty and gets no backslash, which alone would name the root of the
    // current drive.
    CString dir;
    if (CHostApp* host = OrvaGetHostApp())
        host->GetDirectory(dir, kind, nullptr);
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '\\')
        dir += '\\';
    return dir;
}

// Keeps the closing backslash, so file names can be appended directly; a program path without one
// gives an empty directory.
CString ProgramDirectory()
{
    CString path = DocHostProgramFile();
    int slash = path.ReverseFind('\\');
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

// Without a host the answer is no, so text sent by a remote host is refused by default.
bool HostCommandsEnabled()
{
    CHostApp* host = OrvaGetHostApp();
    return host && host->AreHostCommandsEnabled();
}

// The null test lets callers pass the result of a load without checking it first.
BOOL HasMacro(IVBAScript* script, LPCSTR name)
{
    return script && script->MacroExists(name, nullptr, nullptr, nullptr);
}

}  // namespace

// Cuts a configured name down to what follows the last backslash, slash or colon, so that the
// caller can put its own directory in front: "..\x\My.cvm" gives "My.cvm". A name with nothing
// left, such as "C:\", and the names "." and ".." give def.
CString MacroFileBaseName(const CString& name, const CString& def)
{
    CString base = name;
    base.Trim();
    int cut = -1;
    for (int i = 0; i < base.GetLength(); ++i)
        if (base[i] == '\\' || base[i] == '/' || base[i] == ':')
            cut = i;
    base = base.Mid(cut + 1);
    return base.IsEmpty() || base == "." || base == ".." ? def : base;
}

// ---- Lazily made engines and scripts -------------------------------------------------------

ISessionScript* COrvaBaseDoc::GetCreateScript()
{
    // The holder is made even when no engine can be created. Other methods call GetCreateScript
    // for this effect and then use m_scripts without a test.
    if (!m_scripts)
        m_scripts = new CDocScripts;
    if (!m_scriptEngine && !m_scripts->triedEngine) {
        // Set before the attempt, so a failure is remembered and not repeated by each later call.
        m_scripts->triedEngine = TRUE;
        if (FAILED(::CoCreateInstance(CLSID_SessionScript, nullptr, CLSCTX_INPROC_SERVER, IID_ISessionScript,
                                      reinterpret_cast<void**>(&m_scriptEngine))))
            m_scriptEngine = nullptr;
        // An engine that cannot be initialized is dropped, so a non-null m_scriptEngine means a
        // usable one.
        if (m_scriptEngine && !m_scriptEngine->Init(this))
            ReleaseAndNull(m_scriptEngine);
        if (m_scriptEngine) {
            // Every macro of the session sees the session and the host program.
            m_scriptEngine->AddNamedItem("Session", GetIDispatch(FALSE));
            if (CHostApp* host = OrvaGetHostApp())
                if (IDispatch* application = host->GetApplicationDispatch()) {
                    m_scriptEngine->AddNamedItem("Application", application);
                    // The reference obtained from the host is given back once the name has been
                    // added.
                    application->Release();
                }
        }
    }
    // The session script is a second interface of the engine object with a reference of its own,
    // so clean-up releases both. Its own flag keeps a failed query from being repeated.
    if (m_scriptEngine && !m_sessionScript && !m_scripts->triedSessionScript) {
        m_scripts->triedSessionScript = TRUE;
        if (FAILED(m_scriptEngine->QueryInterface(IID_IVBAScript, reinterpret_cast<void**>(&m_sessionScript))))
            m_sessionScript = nullptr;
    }
    return m_scriptEngine;
}

// Gives the script already loaded or makes one attempt to load it. The flag and pointer are
// references to fields of m_scripts, so the outcome lasts: a missing file gives null now and on
// later calls, until ReloadScript is used. The caller borrows the pointer and must not release it.
static IVBAScript* LoadOnce(COrvaBaseDoc* doc, BOOL& tried, IVBAScript*& script, int index, const CString& path)
{
    if (!script && !tried) {
        tried = TRUE;
        if (ISessionScript* engine = doc->GetCreateScript())
            engine->LoadScript(index, path, &script);
    }
    return script;
}

IVBAScript* COrvaBaseDoc::GetUserScript()
{
    // Needed first, because the arguments below bind references to members of m_scripts, which may
    // not exist yet.
    GetCreateScript();
    return LoadOnce(this, m_scripts->triedUser, m_scripts->userScript, SCRIPT_INDEX_USER, m_userMacroFile);
}

IVBAScript* COrvaBaseDoc::GetWorkgroupScript()
{
    GetCreateScript();
    return LoadOnce(this, m_scripts->triedWorkgroup, m_scripts->workgroupScript, SCRIPT_INDEX_WORKGROUP,
                    m_workgroupMacroFile);
}

// Loads a script index again from path (or leaves it empty).
static void ReloadScript(ISessionScript* engine, IVBAScript*& script, BOOL& tried, int index, const CString& path)
{
    // The old reference is released before LoadScript writes to the same pointer, which would
    // otherwise lose it. Without an engine the script stays null.
    ReleaseAndNull(script);
    // Marks the index as tried even when the load fails, so LoadOnce does not load it a second
    // time.
    tried = TRUE;
    if (engine)
        engine->LoadScript(index, path, &script);
}

// The other macro file named without a directory lies in the user macro directory.
static CString OtherFilePath(const CString& file)
{
    return PathParts(file).HasLocation() ? file : HostDirectory(HOSTDIR_USER_MACROS) + file;
}

IVBAScript* COrvaBaseDoc::GetOtherFileScript()
{
    GetCreateScript();
    return LoadOnce(this, m_scripts->triedOther, m_scripts->otherFileScript, SCRIPT_INDEX_OTHER,
                    OtherFilePath(m_scripts->otherFile));
}

IVBAScript* COrvaBaseDoc::UpdateOtherFileScript(CString& path)
{
    GetCreateScript();
    // The name is kept as given and the directory is added at each load, so a bare name follows
    // the host's current user macro directory.
    m_scripts->otherFile = path;
    ReloadScript(m_scriptEngine, m_scripts->otherFileScript, m_scripts->triedOther, SCRIPT_INDEX_OTHER,
                 OtherFilePath(path));
    return m_scripts->otherFileScript;
}

IOSL* COrvaBaseDoc::GetOslEngine()
{
    GetCreateScript();
    // A reference to the field, so the engine created below is kept for later calls. There is no
    // tried flag here: after a failure the next call tries again.
    IOSL*& osl = m_scripts->osl;
    if (!osl) {
        if (FAILED(::CoCreateInstance(CLSID_OSL, nullptr, CLSCTX_INPROC_SERVER, IID_IOSL,
                                      reinterpret_cast<void**>(&osl))))
            osl = nullptr;
        // This Init answers 0 for success, the opposite of the script engine's Init above.
        if (osl && osl->Init(m_events, this) != 0)
            ReleaseAndNull(osl);
    }
    return osl;
}

CMacroRecordSink* COrvaBaseDoc::GetRecordSink()
{
    // Does not create the holder, so the answer is null before scripting is set up and once
    // clean-up has begun.
    return m_scripts ? m_scripts->recordSink.get() : nullptr;
}

// ---- Set-up and clean-up --------------------------------------------------------------------

void COrvaBaseDoc::InitializeScripting(IConfigReadWrite* store)
{
    GetCreateScript();
    CString userDefault, workgroupDefault;
    GetDefaultUserScriptFileName(userDefault);
    GetDefaultWorkgroupScriptFileName(workgroupDefault);
    // The defaults stand when there is no store to read from.
    CString user = userDefault, workgroup = workgroupDefault;
    if (store) {
        store->GetString("Macro", "UserFileName", userDefault, user, 0);
        store->GetString("Macro", "WorkgroupFileName", workgroupDefault, workgroup, 0);
    }
    // The stored value is reduced to a bare file name, so the directory comes from the host and
    // not from the session's settings.
    m_userMacroFile = HostDirectory(HOSTDIR_USER_MACROS) + MacroFileBaseName(user, userDefault);
    m_workgroupMacroFile = HostDirectory(HOSTDIR_WORKGROUP_MACROS) + MacroFileBaseName(workgroup, workgroupDefault);
    m_scripts->otherFile = "Default.cvm";
    m_scripts->mruType = MACROTYPE_USER;
    m_bDebugMode = FALSE;
    if (m_events)
        m_scripts->recordSink->Attach(m_events);
    // File names and recent-macro state are set before this point, so they are valid even in a
    // session without an engine.
    if (!m_scriptEngine)
        return;

    CDocScripts& s = *m_scripts;
    // A document can be loaded more than once. References from the earlier load are released here
    // because LoadScript overwrites the pointers.
    ReleaseAndNull(s.libraryScript);
    ReleaseAndNull(s.userScript);
    ReleaseAndNull(s.workgroupScript);
    const CString programDir = ProgramDirectory();
    m_scriptEngine->LoadScript(SCRIPT_INDEX_LIBRARY, programDir + "OSLLIB.CVM", &s.libraryScript);
    m_scriptEngine->LoadScript(SCRIPT_INDEX_USER, m_userMacroFile, &s.userScript);
    m_scriptEngine->LoadScript(SCRIPT_INDEX_WORKGROUP, m_workgroupMacroFile, &s.workgroupScript);
    // Both files were just attempted, so the getters do not load them again even if one is
    // missing.
    s.triedUser = s.triedWorkgroup = TRUE;
    if (!s.libraryFiles.empty())
        return;   // loaded by an earlier load of the document
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA(programDir + "*.OCD", &found);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = ::FindNextFileA(find, &found)) {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        IVBAScript* script = nullptr;
        // The index follows the number of scripts kept so far, so a file that fails to load leaves
        // no gap and its index goes to the next one. CleanUpScripting relies on this when it works
        // out the index from the position.
        int index = SCRIPT_INDEX_LIBRARY_FILES + int(s.libraryFiles.size());
        if (m_scriptEngine->LoadScript(index, programDir + found.cFileName, &script) && script)
            s.libraryFiles.push_back(script);
    }
    if (find != INVALID_HANDLE_VALUE)
        ::FindClose(find);
}

void COrvaBaseDoc::CleanUpScripting()
{
    // The engines may be null here as well; with no holder there is nothing else to release.
    if (!m_scripts) {
        ReleaseAndNull(m_sessionScript);
        ReleaseAndNull(m_scriptEngine);
        return;
    }
    CDocScripts* s = m_scripts;
    // Detached before the pieces are torn down, so GetRecordSink answers null during the rest of
    // the clean-up.
    m_scripts = nullptr;
    // The sink goes first: a recording still running is discarded.
    s->recordSink.reset();
    ReleaseAndNull(s->osl);
    ReleaseAndNull(s->userScript);
    ReleaseAndNull(s->workgroupScript);
    ReleaseAndNull(s->otherFileScript);
    ReleaseAndNull(s->libraryScript);
    if (m_scriptEngine) {
        // The fixed indexes are loaded with nothing after the document's own references are gone
        // and while the engine still exists.
        for (int index : {SCRIPT_INDEX_OTHER, SCRIPT_INDEX_USER, SCRIPT_INDEX_WORKGROUP, SCRIPT_INDEX_LIBRARY})
            m_scriptEngine->LoadScript(index, nullptr, nullptr);
        for (size_t i = 0; i < s->libraryFiles.size(); ++i) {
            s->libraryFiles[i]->Release();
            // The same index arithmetic as when the library files were loaded.
            m_scriptEngine->LoadScript(SCRIPT_INDEX_LIBRARY_FILES + int(i), nullptr, nullptr);
        }
    } else {
        for (IVBAScript* script : s->libraryFiles)
            script->Release();
    }
    s->libraryFiles.clear();
    ReleaseAndNull(m_sessionScript);
    ReleaseAndNull(m_scriptEngine);
    ReleaseAndNull(s->hostSentMacro);
    delete s;
}

void COrvaBaseDoc::SetUserScriptFileName(CString& path)
{
    GetCreateScript();
    // Unlike the name read from the store, this path is used as given, so it should carry its
    // directory.
    m_userMacroFile = path;
    ReloadScript(m_scriptEngine, m_scripts->userScript, m_scripts->triedUser, SCRIPT_INDEX_USER, path);
}

void COrvaBaseDoc::SetWorkgroupScriptFileName(CString& path)
{
    GetCreateScript();
    m_workgroupMacroFile = path;
    // Reloads at once instead of waiting for the next GetWorkgroupScript, so the old file's macros
    // are replaced straight away.
    ReloadScript(m_scriptEngine, m_scripts->workgroupScript, m_scripts->triedWorkgroup, SCRIPT_INDEX_WORKGROUP, path);
}

// A bare name: InitializeScripting puts the user macro directory in front of it.
BOOL COrvaBaseDoc::GetDefaultUserScriptFileName(CString& name)
{
    name = "User.cvm";
    return TRUE;
}

BOOL COrvaBaseDoc::GetDefaultWorkgroupScriptFileName(CString& name)
{
    name = "Workgrp.cvm";
    return TRUE;
}

void COrvaBaseDoc::AbortScripting(int how)
{
    // A script waiting in one of the session's waits is let go first.
    if (m_automation)
        m_automation->AbortWaits();
    if (!m_sessionScript)
        return;
    // 0 stops without asking whether a macro runs; other values are passed on only while one is
    // running.
    if (how == 0)
        m_sessionScript->Stop(0, 0);
    else if (m_sessionScript->IsRunning(0))
        m_sessionScript->Stop(how, 0);
}

// ---- The login macro and the most recently used macro ------------------------------------

void COrvaBaseDoc::HandleLoginMacro()
{
    GetCreateScript();
    CHostApp* host = OrvaGetHostApp();
    // Without a host the session behaves as in a normal start and runs the macro.
    const int mode = host ? host->GetStartupMode() : HOST_STARTUP_RUN;
    IVBAScript* script = m_sessionScript;
    switch (mode) {
    case HOST_STARTUP_RUN:
        if (HasMacro(script, LOGIN_MACRO_NAME)) {
            script->RunMacro(LOGIN_MACRO_NAME, 0, nullptr, 0, 0);
            WaitWithMessageLoop(0, nullptr, FALSE, LOGIN_MACRO_PAUSE_MS);
        }
        break;
    case HOST_STARTUP_EDIT:
        if (HasMacro(script, LOGIN_MACRO_NAME))
            script->EditMacro(LOGIN_MACRO_NAME, 0, nullptr, 0, 0);
        break;
    case HOST_STARTUP_RECORD: {
        CString description = LoadDocString(IDS_LOGIN_MACRO_DESCRIPTION);
        // The event carries raw pointers, so the description is a named local that lives until
        // FireNamedEvent has returned; a temporary would be gone by then.
        RecordStartArgs start = {reinterpret_cast<EVENTWORD>(script), reinterpret_cast<EVENTWORD>(LOGIN_MACRO_NAME),
                                 reinterpret_cast<EVENTWORD>((LPCSTR)description)};
        FireNamedEvent(m_events, "RecordStartRecordingEvent", reinterpret_cast<EVENTWORD>(&start));
        // SetMRUScriptInfo replaces all the fields, so the current other file and compatible
        // script are passed back in to keep them.
        CString macro = LOGIN_MACRO_NAME, other = m_scripts->mruOtherFile, compatible = m_scripts->mruCompatibleScript;
        SetMRUScriptInfo(MACROTYPE_SESSION, macro, other, compatible);
        break;
    }
    default:
        break;
    }
}

void COrvaBaseDoc::SetMRUScriptInfo(MacroType type, CString& macro, CString& otherFile, CString& compatibleScript)
{
    GetCreateScript();
    m_scripts->mruType = type;
    // The type is also the array index, so a value outside the range is remembered as the type but
    // stores no macro name.
    if (type >= MACROTYPE_USER && type <= MACROTYPE_SESSION)
        m_scripts->mruMacro[type] = macro;
    m_scripts->mruOtherFile = otherFile;
    m_scripts->mruCompatibleScript = compatibleScript;
}

void COrvaBaseDoc::GetMRUScriptInfo(MacroType& type, CString& macro, CString& otherFile, CString& compatibleScript)
{
    GetCreateScript();
    type = m_scripts->mruType;
    // The same range test as on storing: a type without a slot gives an empty name.
    macro = type >= MACROTYPE_USER && type <= MACROTYPE_SESSION ? m_scripts->mruMacro[type] : CString();
    otherFile = m_scripts->mruOtherFile;
    compatibleScript = m_scripts->mruCompatibleScript;
}

void COrvaBaseDoc::GetMRUMacroName(MacroType type, CString& macro)
{
    GetCreateScript();
    macro = type >= MACROTYPE_USER && type <= MACROTYPE_SESSION ? m_scripts->mruMacro[type] : CString();
}

// ---- Older scripts --------------------------------------------------------------------------

BOOL COrvaBaseDoc::GetOSLPathFromName(const CString& name, CString& path, BOOL alsoMacroFiles)
{
    PathParts parts(name);
    path.Empty();
    if (!parts.fname[0] && !parts.ext[0])
        return FALSE;
    // A name with a drive or directory is accepted as it stands, without checking that the file
    // exists; that is left to the caller.
    if (parts.HasLocation()) {
        path = name;
        return TRUE;
    }
    // "login" and "login.osl" name the same script.
    CString stem = name;
    // Other extensions belong to the name: "report.v2" is looked up as "report.v2.osl".
    if (!lstrcmpiA(parts.ext, ".osl") || !lstrcmpiA(parts.ext, ".cvm"))
        stem = parts.fname;
    // The user directory is searched completely before the workgroup one, and .osl before .cvm in
    // each. With macro files allowed, a user's login.cvm therefore wins over a workgroup
    // login.osl.
    for (int kind : {HOSTDIR_USER_MACROS, HOSTDIR_WORKGROUP_MACROS}) {
        const CString dir = HostDirectory(kind);
        for (LPCSTR ext : {".osl", ".cvm"}) {
            // The second character is enough to tell ".cvm" from ".osl".
            if (ext[1] == 'c' && !alsoMacroFiles)
                continue;
            if (FileExists(dir + stem + ext)) {
                path = dir + stem + ext;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL COrvaBaseDoc::TranslateOSLScriptFile(const CString& source, CString* macroFile, CString* macroName)
{
    PathParts parts(source);
    if (!parts.fname[0])
        return FALSE;
    // The macro file lies beside the script: "C:\m\login.osl" gives "C:\m\login.CVM" and the macro
    // OSLFILE_login.
    CString file = CString(parts.drive) + parts.dir + parts.fname + ".CVM", name;
    name.Format("OSLFILE_%s", parts.fname);
    // Both names are filled in before the files are looked at, so they are set even when the
    // conversion fails later.
    if (macroFile)
        *macroFile = file;
    if (macroName)
        *macroName = name;
    FILETIME sourceTime = {}, macroTime = {};
    const bool haveSource = FileExists(source, &sourceTime), haveMacro = FileExists(file, &macroTime);
    if (!haveSource && !haveMacro)
        return FALSE;
    // CompareFileTime answers 1 when the script is the newer one; equal times count as up to date.
    // A macro file whose script has been deleted is still used.
    if (!haveSource || (haveMacro && ::CompareFileTime(&sourceTime, &macroTime) != 1))
        return TRUE;   // the macro file is up to date

    CString text, line;
    line.Format("::'OSLFILE=%s\n", (LPCSTR)source);
    text += line;
    line.Format("::Sub OSLFILE_%s\n", parts.fname);
    text += line;
    line.Format("::'! Converted from OSL file: %s\n", (LPCSTR)source);
    text += line;
    CString body;
    if (ReadTextFile(source, body)) {
        text += body;
    } else {
        line.Format("::'! ERROR -- Unable to locate OSL file: %s\n", (LPCSTR)source);
        text += line;
    }
    text += "\n::End Sub\n";
    // Without the translator nothing is written: an empty macro file would
    // hide the script from every later conversion.
    IOSL* osl = GetOslEngine();
    CString converted;
    // Translate answers 0 for success.
    if (!osl || osl->Translate(text, converted, 0) != 0)
        return FALSE;
    // A file written in part must not remain: it would be newer than the script and pass the time
    // test above as up to date.
    return WriteNewFile(file, converted);
}

BOOL COrvaBaseDoc::ConvertOSLText(const CString& path, const CString& name, CString& result)
{
    CString body, text;
    if (!ReadTextFile(path, body))
        return FALSE;
    text.Format("::'! Converted from OSL file: %s\n", (LPCSTR)name);
    text += body;
    IOSL* osl = GetOslEngine();
    CString converted;
    if (!osl || osl->Translate(text, converted, 0) != 0)
        return FALSE;
    // Lines outside a macro come back as a Main macro: its body is the text.
    static const char kHead[] = "Sub Main()\r\n", kTail[] = "End Sub\r\n";
    // The terminators are not counted, so head is 12 and tail is 9. "Sub Main()\r\nBeep\r\nEnd
    // Sub\r\n" has 27 characters, and the 6 from offset 12, "Beep\r\n", are kept.
    const int head = int(sizeof kHead) - 1, tail = int(sizeof kTail) - 1;
    if (converted.Left(head) == kHead && converted.Right(tail) == kTail)
        converted = converted.Mid(head, converted.GetLength() - head - tail);
    // Assigned on success only, so a failed conversion leaves the caller's text alone.
    result = converted;
    return TRUE;
}

BOOL COrvaBaseDoc::RunOSLScriptFile(const char* path)
{
    if (!path || !*path)
        return FALSE;
    CString found = path;
    // Macro files are allowed in this search. One that is found is its own conversion target, so
    // both times are equal and it is used without being translated.
    if (!PathParts(path).HasLocation() && !GetOSLPathFromName(CString(path), found, TRUE))
        return FALSE;
    CString macroFile, macroName;
    if (found.IsEmpty() || !TranslateOSLScriptFile(found, &macroFile, &macroName))
        return FALSE;
    return RunVBAMacroFromFile(macroName, macroFile);
}

BOOL COrvaBaseDoc::RunOSLScript(LPCSTR text)
{
    // Older-language text sent by the host runs only where the user allows host commands.
    if (!text || !HostCommandsEnabled() || !GetCreateScript())
        return FALSE;
    CString macro, line;
    // The text is wrapped in a macro named Main, the name looked up after the load.
    line.Format("::Sub %s\n", "Main");
    macro = line + "::'! Converted from a host sequence containing OSL text\n" + text + "\n::End Sub\n\n";
    if (IOSL* osl = GetOslEngine()) {
        CString converted;
        IVBAScript* script = nullptr;
        if (osl->Translate(macro, converted, 0) == 0 && m_scriptEngine->LoadText(converted, &script) && script) {
            int result = 0;
            if (HasMacro(script, "Main"))
                script->RunMacro("Main", 1, &result, 0, 0);
        }
        ReleaseAndNull(script);
    }
    // TRUE says that the text was accepted; a failed translation or run is not reported.
    return TRUE;
}

// ---- Macros by name --------------------------------------------------------------------------

BOOL COrvaBaseDoc::RunVBAMacroBuffer(LPCSTR text)
{
    if (!text || !HostCommandsEnabled() || !GetCreateScript())
        return FALSE;
    const int length = lstrlenA(text);
    // Sized for one byte per character of the notation and one spare.
    std::vector<BYTE> bytes(size_t(length) + 1);
    int position = 0, count = 0;
    TranslateNotationToBytes(text, bytes.data(), length + 1, &position, &count, 300, 0, TRUE);
    // The run goes on only when position has come back as -1. The count is checked against the
    // source length because it is used below as a string length.
    if (position != -1 || count < 0 || count > length)
        return FALSE;
    // Released before LoadText stores a new script in the same field. The script stays in
    // m_scripts after the run, until the next host text or the clean-up, where RunOSLScript
    // releases its own at once.
    ReleaseAndNull(m_scripts->hostSentMacro);
    CString line;
    line.Format("Sub %s\n", "Main");
    // The explicit count takes the decoded bytes by length, so a zero byte among them does not end
    // the text early.
    m_scripts->hostSentText = line + "    '! Converted from a host sequence\n" +
                              CString(reinterpret_cast<const char*>(bytes.data()), count) + "\nEnd Sub\n\n";
    if (!m_scriptEngine->LoadText(m_scripts->hostSentText, &m_scripts->hostSentMacro) ||
        !HasMacro(m_scripts->hostSentMacro, "Main"))
        return FALSE;
    int result = 0;
    return m_scripts->hostSentMacro->RunMacro("Main", 0, &result, 0, 0);
}

BOOL COrvaBaseDoc::RunVBAMacroFromFile(LPCSTR macro, LPCSTR file)
{
    if (!macro || !file || !GetCreateScript())
        return FALSE;
    IVBAScript* script = nullptr;
    BOOL ran = FALSE;
    // The file gets a temporary script of its own, apart from the indexed ones. A failed load and
    // a missing macro both leave ran at FALSE.
    if (m_scriptEngine->LoadFile(file, &script) && HasMacro(script, macro)) {
        int result = 0;
        ran = script->RunMacro(macro, 1, &result, 0, 0);
    }
    ReleaseAndNull(script);
    return ran;
}

BOOL COrvaBaseDoc::RunVBAMacro(LPCSTR macroText, LPCSTR fileText)
{
    CString macro = macroText, file = fileText;
    macro.Trim();
    file.Trim();
    if (macro.IsEmpty() || !GetCreateScript())
        return FALSE;
    if (file.IsEmpty()) {
        int result = 0;
        // Both scripts are fetched before the loop starts, so the workgroup file is loaded even
        // when the user's file has the macro. The first script that has it decides the result; a
        // failed run does not go on to the next.
        for (IVBAScript* script : {GetUserScript(), GetWorkgroupScript()})
            if (HasMacro(script, macro))
                return script->RunMacro(macro, 1, &result, 0, 0);
        return FALSE;
    }
    // A located file is the only one tried; the macro directories are not searched after it.
    if (PathParts(file).HasLocation())
        return RunVBAMacroFromFile(macro, file);
    // The next directory is tried after a FALSE, whether the file or macro was missing or the run
    // itself answered FALSE.
    for (int kind : {HOSTDIR_USER_MACROS, HOSTDIR_WORKGROUP_MACROS})
        if (RunVBAMacroFromFile(macro, HostDirectory(kind) + file))
            return TRUE;
    return FALSE;
}
