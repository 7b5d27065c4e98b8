// String ids of the session's macros and of the recording sink. The texts
// are in macrostrings.rc2, which the session document's strings include.
#pragma once

#define IDS_LOGIN_MACRO_DESCRIPTION 3916   // "This macro is run automatically when the session is opened."
#define IDS_RECORDER_NOT_FOUND 33336       // "Macro recording component (RECORD.DLL) not found. ..."
#define IDS_RECORDER_NO_INIT 33337         // "Unable to initialize macro recording."
