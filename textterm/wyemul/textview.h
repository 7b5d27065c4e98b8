// The text terminal's session view and frame: the view paints the engine's
// screen cells with a fixed-pitch font and the attribute colours.
#pragma once

#include <allemview.h>
#include <orvaframe.h>
#include <statbar.h>

#include "screen_types.h"

class CTextDispDoc;

class CTextDispView : public CAllEmView {
    DECLARE_DYNAMIC(CTextDispView)
public:
    void OnDraw(CDC* dc) override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    CTextDispDoc* GetTextDoc() const;

    // Colours of a cell's attribute word: what a user of the terminal sees.
    static void CellColors(uint16_t attr, COLORREF* foreground, COLORREF* background);
    // The size of one cell in the view's font.
    CSize CellSize(CDC* dc) const;
};

// The session frame; its status group lives while the frame has the
// session's events.
class CTextDispFrameWnd : public COrvaBaseFrame {
    DECLARE_DYNAMIC(CTextDispFrameWnd)
public:
    ~CTextDispFrameWnd() override;
    void AddEvents(IEventManager* events) override;
    void RemoveEvents() override;
    // The personality's status group (not yet created).
    virtual CTextStatBarChild* AllocStatBarChild() { return new CTextStatBarChild; }
    CTextStatBarChild* GetStatBarChild() const { return m_statBar; }

protected:
    CTextStatBarChild* m_statBar = nullptr;
};
