// Acting on a modal window of the test's own thread while it is up: a thread
// timer finds the first visible, enabled window of the thread with the given
// caption and runs the action on it once (the action may end the window).
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace shown {

class WhileShown {
public:
    WhileShown(std::string caption, std::function<void(HWND)> act) : m_caption(std::move(caption)), m_act(std::move(act))
    {
        Current() = this;
        m_timer = ::SetTimer(nullptr, 0, 50, Tick);
    }
    ~WhileShown()
    {
        ::KillTimer(nullptr, m_timer);
        Current() = nullptr;
    }
    WhileShown(const WhileShown&) = delete;
    WhileShown& operator=(const WhileShown&) = delete;
    bool Ran() const { return m_ran; }

private:
    static WhileShown*& Current()
    {
        static WhileShown* current = nullptr;
        return current;
    }
    static BOOL CALLBACK Find(HWND window, LPARAM context)
    {
        auto* self = reinterpret_cast<WhileShown*>(context);
        char text[256] = {};
        ::GetWindowTextA(window, text, sizeof text);
        if (self->m_caption != text || !::IsWindowVisible(window) || !::IsWindowEnabled(window))
            return TRUE;
        self->m_found = window;
        return FALSE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        WhileShown* self = Current();
        if (!self || self->m_ran || self->m_busy)
            return;
        self->m_found = nullptr;
        ::EnumThreadWindows(::GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(self));
        if (!self->m_found)
            return;
        self->m_busy = true;
        self->m_ran = true;
        self->m_act(self->m_found);
        self->m_busy = false;
    }

    std::string m_caption;
    std::function<void(HWND)> m_act;
    UINT_PTR m_timer = 0;
    HWND m_found = nullptr;
    bool m_ran = false;
    bool m_busy = false;
};

// The control nID of a window or of one of its visible descendants (a sheet's active page).
inline HWND Control(HWND top, int id)
{
    if (HWND direct = ::GetDlgItem(top, id))
        return direct;
    struct Search {
        int id;
        HWND found;
        static BOOL CALLBACK Visit(HWND child, LPARAM context)
        {
            auto* s = reinterpret_cast<Search*>(context);
            if (::GetDlgCtrlID(child) != s->id || !::IsWindowVisible(child))
                return TRUE;
            s->found = child;
            return FALSE;
        }
    } search = {id, nullptr};
    ::EnumChildWindows(top, Search::Visit, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::string ComboItem(HWND combo, int index)
{
    char text[256] = {};
    ::SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

// The items of a combo box, one per line.
inline std::string ComboItems(HWND combo)
{
    std::string out;
    int count = int(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        out += ComboItem(combo, i) + "\n";
    return out;
}

}  // namespace shown
