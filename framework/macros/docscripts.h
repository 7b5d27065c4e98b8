// The session document's scripting state beyond its engine and session
// script: the loaded macro files, the most recently used macro, the older-
// script translator, the host-sent macro and the recording sink. The
// operations are the document's own (COrvaBaseDoc, docscripts.cpp).
#pragma once

#include <basedoc.h>

#include "recordsink.h"

#include <memory>
#include <vector>

// The login macro, run when the session window is first shown.
#define LOGIN_MACRO_NAME "Session_Connect"
// Pause after the login macro, while messages are dispatched.
#define LOGIN_MACRO_PAUSE_MS 2500

class CDocScripts {
public:
    IVBAScript* userScript = nullptr;
    IVBAScript* workgroupScript = nullptr;
    IVBAScript* otherFileScript = nullptr;
    IVBAScript* libraryScript = nullptr;
    std::vector<IVBAScript*> libraryFiles;   // indexes 6, 7, ... in this order
    BOOL triedEngine = FALSE, triedSessionScript = FALSE, triedUser = FALSE, triedWorkgroup = FALSE,
         triedOther = FALSE;
    CString otherFile = "Default.cvm";
    MacroType mruType = MACROTYPE_USER;
    CString mruMacro[4];                     // one per source 0 to 3
    CString mruOtherFile, mruCompatibleScript;
    IOSL* osl = nullptr;
    IVBAScript* hostSentMacro = nullptr;
    CString hostSentText;
    std::unique_ptr<CMacroRecordSink> recordSink{new CMacroRecordSink};
};

// The file part of a configured macro file name: no drive or directory of
// it is taken; empty, "." and ".." give the default.
CString MacroFileBaseName(const CString& name, const CString& def);
