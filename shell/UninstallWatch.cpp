#include "shell/UninstallWatch.h"

namespace {

// The watch the system's reports go to: its callbacks carry no context.
CUninstallWatch* TheUninstallWatch = nullptr;

// Windows followed up at once; more new windows in a few seconds than this
// is a burst the oldest of which are let go.
constexpr size_t FollowUpCount = 32;

} // namespace

CUninstallWatch::~CUninstallWatch()
{
    Stop();
}

bool CUninstallWatch::Start(HWND window, UINT message, const std::string& title)
{
    if (TheUninstallWatch != nullptr)
        return false;
    m_window = window;
    m_message = message;
    m_title = title;
    TheUninstallWatch = this;
    // Two hooks, not one range: the events between these numbers include
    // every move of a window, caret and cursor.
    m_shownOrCreated = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_SHOW, nullptr, OnWinEvent, 0, 0,
                                       WINEVENT_OUTOFCONTEXT);
    m_renamed = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, OnWinEvent, 0, 0,
                                WINEVENT_OUTOFCONTEXT);
    if (m_shownOrCreated == nullptr) {
        Stop();
        return false;
    }
    // The uninstaller may have come first.
    EnumWindows(OnTopLevelWindow, reinterpret_cast<LPARAM>(this));
    return true;
}

void CUninstallWatch::Stop()
{
    if (TheUninstallWatch != this)
        return;
    for (HWINEVENTHOOK* hook : {&m_shownOrCreated, &m_renamed}) {
        if (*hook != nullptr)
            UnhookWinEvent(*hook);
        *hook = nullptr;
    }
    if (m_timer != 0)
        KillTimer(nullptr, m_timer);
    m_timer = 0;
    m_recent.clear();
    TheUninstallWatch = nullptr;
}

bool CUninstallWatch::IsUninstaller(HWND window) const
{
    // Exactly the title: letter case and every character count.
    char text[128] = {};
    const int length = GetWindowTextA(window, text, sizeof text);
    return length == static_cast<int>(m_title.size()) && m_title.compare(0, m_title.size(), text, length) == 0;
}

void CUninstallWatch::Found()
{
    const HWND window = m_window;
    const UINT message = m_message;
    Stop();
    PostMessageA(window, message, 0, 0);
}

BOOL CALLBACK CUninstallWatch::OnTopLevelWindow(HWND window, LPARAM watch)
{
    auto* self = reinterpret_cast<CUninstallWatch*>(watch);
    if (!self->IsUninstaller(window))
        return TRUE;
    self->Found();
    return FALSE;
}

void CALLBACK CUninstallWatch::OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                          DWORD)
{
    if (TheUninstallWatch == nullptr || event == EVENT_OBJECT_DESTROY || window == nullptr || object != OBJID_WINDOW ||
        child != CHILDID_SELF || GetAncestor(window, GA_PARENT) != GetDesktopWindow())
        return;
    TheUninstallWatch->Look(window, event == EVENT_OBJECT_CREATE);
}

void CUninstallWatch::Look(HWND window, bool created)
{
    if (IsUninstaller(window)) {
        Found();
        return;
    }
    // A window may get its title after it was created (a dialog sets it while
    // it initialises), and Wine reports neither showing nor renaming: a new
    // window is looked at again for a few seconds. Where renaming is reported
    // this only repeats that report.
    if (!created)
        return;
    for (const auto& recent : m_recent)
        if (recent.first == window)
            return;
    if (m_recent.size() == FollowUpCount)
        m_recent.erase(m_recent.begin());
    m_recent.emplace_back(window, GetTickCount());
    if (m_timer == 0)
        m_timer = SetTimer(nullptr, 0, FollowUpPeriodMs, OnFollowUp);
}

void CALLBACK CUninstallWatch::OnFollowUp(HWND, UINT, UINT_PTR, DWORD)
{
    if (TheUninstallWatch != nullptr)
        TheUninstallWatch->FollowUp();
}

void CUninstallWatch::FollowUp()
{
    const DWORD now = GetTickCount();
    for (size_t i = 0; i < m_recent.size();) {
        const HWND window = m_recent[i].first;
        if (IsWindow(window) && IsUninstaller(window)) {
            Found();
            return;
        }
        if (!IsWindow(window) || now - m_recent[i].second >= FollowUpMs)
            m_recent.erase(m_recent.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Nothing new to look at: no timer runs while nothing happens.
    if (m_recent.empty() && m_timer != 0) {
        KillTimer(nullptr, m_timer);
        m_timer = 0;
    }
}
