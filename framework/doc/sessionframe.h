// What the session document asks of its session frame. The session frame
// class implements it (as a further base), so the document reaches its frame
// without depending on the frame's library.
#pragma once

#include <host/eventmgr.h>

class CSessionFrameLink {
public:
    virtual ~CSessionFrameLink() {}
    // Subscribes the frame's named events on the session's manager.
    virtual void AddEvents(IEventManager* events) = 0;
    virtual void RemoveEvents() = 0;
    // Host data with displayable text arrived (may be called on the
    // communication side's thread): a minimized frame starts flashing.
    virtual void HostDataArrived() = 0;
    // Reloads the frame's accelerators in a language.
    virtual void LoadAccelTable(UINT resourceId, LPCSTR moduleKey, LANGID language) = 0;
    // The frame's resource id (menu, accelerators, template string).
    virtual UINT GetFrameResourceId() = 0;
};
