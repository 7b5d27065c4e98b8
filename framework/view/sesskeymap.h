// The per-session holder of what the Keyboard Maps dialog needs: the keymap
// engine, the session's document, view and terminal family, and the
// session's choice of keyboard map ("Keymap"/"AuxiliaryMap").
#pragma once

#include <host/components.h>
#include <host/cvutil32.h>

class CAllEmDoc;

class CSessionKeymap {
public:
    explicit CSessionKeymap(IEventManager* events);
    ~CSessionKeymap();
    CSessionKeymap(const CSessionKeymap&) = delete;
    CSessionKeymap& operator=(const CSessionKeymap&) = delete;

    // TRUE when the engine was created and its Init answered 0.
    BOOL CreateEngine(CAllEmDoc* document, CView* view, int terminalFamily);
    // The map name from the store; empty (the built-in map) without one.
    void ReadConfig(IConfigReadWrite* store);
    // Writes the name of the map the emulation has loaded.
    int WriteConfig(IConfigReadWrite* store);

    IKeymapEngine* GetEngine() const { return m_engine; }
    int GetTerminalFamily() const { return m_family; }
    CView* GetView() const { return m_view; }
    CAllEmDoc* GetDocument() const { return m_document; }
    CLocalizedString& MapName() { return m_mapName; }
    CLocalizedString& MapDisplayName() { return m_displayName; }

private:
    IEventManager* m_events;
    IKeymapEngine* m_engine = nullptr;
    CAllEmDoc* m_document = nullptr;
    CView* m_view = nullptr;
    int m_family = 0;
    CLocalizedString m_mapName;
    CLocalizedString m_displayName;
};
