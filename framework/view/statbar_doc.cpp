// The status group's questions to the session document of its frame.
#include "statbar.h"

#include "../doc/basedoc.h"

namespace {
// Gives null when the group, its frame or the active document is missing, or when that document is
// of another class, so both callers need a single test.
COrvaBaseDoc* ActiveDocument(CStatBarChild* group) {
    CFrameWnd* frame = group ? group->GetFrame() : nullptr;
    return frame ? DYNAMIC_DOWNCAST(COrvaBaseDoc, frame->GetActiveDocument()) : nullptr;
}
}  // namespace

int StatBarMacroState(CStatBarChild* group) {
    COrvaBaseDoc* doc = ActiveDocument(group);
    if (!doc) return -1;
    if (IVBAScript* script = doc->GetSessionScript())
        if (script->IsRunning(0)) return 1;
    if (IEventManager* events = doc->GetEventManager()) {
        // Starts at 0 because the handler answers through this pointer: with no subscriber the
        // value stays 0 and the state reads as idle.
        int recording = 0;
        FireNamedEvent(events, "RecordGetRecordingStateEvent", reinterpret_cast<EVENTWORD>(&recording));
        if (recording == 1) return 2;
    }
    return 0;
}

void StatBarOpenMacros(CStatBarChild* group) {
    // The document's Macros command (settings/macrodlg).
    if (COrvaBaseDoc* doc = ActiveDocument(group)) doc->OnToolsScripts();
}
