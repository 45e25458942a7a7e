/*
 * Turns a subclassed static control into a clickable link: it sizes the window to its caption,
 * shows the address in a tooltip, switches between plain and underlined copies of the template
 * font, and colours the text by hover and visited state. OnSubclassed does the setup once the
 * window exists, and SetLinkAddress and SetUnderlineMode may be called before or after it. A mouse
 * move starts a timer whose ticks poll the pointer to detect leaving. A click, reflected back as
 * STN_CLICKED, opens the address through the shell and, on failure, through the command registered
 * for .htm pages, reporting a final failure in a message box.
 */
#include "controls/LinkLabel.h"

#include "controls/ControlsRes.h"
#include "controls/ShellOpen.h"
#include "controls/Tooltip.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/Window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <vector>

namespace {

// Identifies the tooltip's tool for this control; CreateTooltip adds it and SetLinkAddress updates
// it under the same id.
const UINT_PTR TipToolId = 1;

// The default value of `root\path` as text; false when the key cannot be
// opened or its default value is not readable text.
bool ReadDefaultValue(HKEY root, const std::string& path, std::string& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD size = 0;
    bool read = false;
    std::vector<char> buffer;
    // Sized by the value itself, so a long command line is never cut.
    for (int attempt = 0; attempt < 3 && !read; ++attempt) {
        // A null buffer only reports the size. If the value grows between the two queries,
        // ERROR_MORE_DATA retries, for at most three attempts, after which the read counts as
        // failed.
        if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        // One byte past the reported size keeps a terminator even when the stored string lacks
        // one.
        buffer.assign(size + 1, '\0');
        DWORD got = size;
        const LONG status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
        if (status == ERROR_MORE_DATA)
            continue;
        // Only string types count as read; any other type keeps read false.
        read = status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
    }
    RegCloseKey(key);
    if (!read)
        return false;
    // Stops at the first null, so anything stored after it is dropped.
    std::string text(buffer.data());
    if (type == REG_EXPAND_SZ) {
        // The first call returns the needed size including the terminator; zero means failure and
        // the value is rejected.
        const DWORD needed = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
        std::vector<char> expanded(needed + 1, '\0');
        if (needed == 0 || ExpandEnvironmentStringsA(text.c_str(), expanded.data(), needed + 1) == 0)
            return false;
        text = expanded.data();
    }
    value = text;
    return true;
}

} // namespace

// Keeps the registered command up to its argument placeholder, preferring the quoted form so its
// opening quote goes too, then appends the address. For example `"app.exe" -x "%1"` with `a.htm`
// gives `"app.exe" -x  a.htm`. With no placeholder the whole command is kept, and a blank prefix
// yields an empty string, which OpenAddress takes as no fallback.
std::string BuildFallbackCommandLine(const std::string& registered, const std::string& address)
{
    size_t cut = registered.find("\"%1\"");
    if (cut == std::string::npos)
        cut = registered.find("%1");
    const std::string command = registered.substr(0, cut);
    if (command.find_first_not_of(" \t") == std::string::npos)
        return std::string();
    return command + " " + address;
}

// Resizes the window rectangle so its client area just fits the text, keeping the border (window
// extent minus client extent). SS_CENTERIMAGE trims top and bottom equally, otherwise the top
// stays; SS_CENTER trims both sides, SS_RIGHT keeps the right edge, otherwise the left stays. For
// example a 200-wide window with a 196-wide client and 100-wide text needs 104, so centring moves
// each side in by 48; text larger than the window gives a negative shrink, which grows it.
RECT FitLabelRect(const RECT& window, const RECT& client, SIZE text, DWORD style)
{
    RECT fitted = window;
    const LONG windowWidth = window.right - window.left;
    const LONG windowHeight = window.bottom - window.top;
    const LONG neededWidth = text.cx + (windowWidth - (client.right - client.left));
    const LONG neededHeight = text.cy + (windowHeight - (client.bottom - client.top));
    if ((style & SS_CENTERIMAGE) != 0) {
        // Integer division: an odd difference of 5 shrinks each side by 2, leaving one spare
        // pixel.
        const LONG shrink = (windowHeight - neededHeight) / 2;
        fitted.top += shrink;
        fitted.bottom -= shrink;
    } else {
        fitted.bottom = fitted.top + neededHeight;
    }
    if ((style & SS_CENTER) != 0) {
        const LONG shrink = (windowWidth - neededWidth) / 2;
        fitted.left += shrink;
        fitted.right -= shrink;
    } else if ((style & SS_RIGHT) != 0) {
        fitted.left = fitted.right - neededWidth;
    } else {
        fitted.right = fitted.left + neededWidth;
    }
    return fitted;
}

// Maps a shell open result code to a message string id by linear scan, returning 0 for codes not
// listed.
UINT OpenErrorStringId(INT_PTR code)
{
    static const struct {
        INT_PTR code;
        UINT id;
    } reasons[] = {
        {0, IDS_LINK_ERROR_OUT_OF_RESOURCES},
        {ERROR_FILE_NOT_FOUND, IDS_LINK_ERROR_FILE_NOT_FOUND},
        {ERROR_PATH_NOT_FOUND, IDS_LINK_ERROR_PATH_NOT_FOUND},
        {SE_ERR_ACCESSDENIED, IDS_LINK_ERROR_ACCESS_DENIED},
        {SE_ERR_OOM, IDS_LINK_ERROR_OUT_OF_MEMORY},
        {ERROR_BAD_FORMAT, IDS_LINK_ERROR_BAD_FORMAT},
        {SE_ERR_SHARE, IDS_LINK_ERROR_SHARE},
        {SE_ERR_ASSOCINCOMPLETE, IDS_LINK_ERROR_ASSOC_INCOMPLETE},
        {SE_ERR_DDETIMEOUT, IDS_LINK_ERROR_DDE_TIMEOUT},
        {SE_ERR_DDEFAIL, IDS_LINK_ERROR_DDE_FAIL},
        {SE_ERR_DDEBUSY, IDS_LINK_ERROR_DDE_BUSY},
        {SE_ERR_NOASSOC, IDS_LINK_ERROR_NO_ASSOC},
        {SE_ERR_DLLNOTFOUND, IDS_LINK_ERROR_DLL_NOT_FOUND},
    };
    for (const auto& reason : reasons) {
        if (reason.code == code)
            return reason.id;
    }
    return 0;
}

// Unlisted codes get a generic message that shows the numeric code, narrowed to int.
std::string OpenErrorText(INT_PTR code)
{
    const UINT id = OpenErrorStringId(code);
    const std::string reason =
        id != 0 ? LoadResString(id) : FormatResString(IDS_LINK_ERROR_UNKNOWN, static_cast<int>(code));
    return LoadResString(IDS_LINK_UNABLE_TO_OPEN) + reason;
}

CLinkLabel::~CLinkLabel()
{
    // The window is touched only if it still exists.
    HWND hwnd = GetSafeHwnd();
    if (hwnd != nullptr && IsWindow(hwnd)) {
        KillTimer(hwnd, m_timerId);
        // The control must not be left holding a font about to be deleted.
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_templateFont), FALSE);
    }
    // The tooltip, both created fonts and the copied cursor are owned here; the template font is
    // only borrowed and is never deleted.
    if (m_tooltip != nullptr && IsWindow(m_tooltip))
        DestroyWindow(m_tooltip);
    if (m_underlinedFont != nullptr)
        DeleteObject(m_underlinedFont);
    if (m_plainFont != nullptr)
        DeleteObject(m_plainFont);
    if (m_cursor != nullptr)
        DestroyCursor(m_cursor);
}

void CLinkLabel::OnSubclassed()
{
    HWND hwnd = GetSafeHwnd();
    // SS_NOTIFY makes the static send STN_CLICKED, which OnReflectedMessage turns into OnClicked.
    SetWindowLongA(hwnd, GWL_STYLE, GetWindowLongA(hwnd, GWL_STYLE) | SS_NOTIFY);

    // An address set earlier wins; otherwise the caption doubles as the address, and an empty
    // caption shows the address.
    if (m_address.empty())
        m_address = GetWindowTextString(hwnd);
    if (GetWindowTextString(hwnd).empty())
        SetWindowTextA(hwnd, m_address.c_str());

    // Remembered so the destructor can hand it back; stock fonts only supply a description when
    // the control has none.
    m_templateFont = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ font = m_templateFont;
    if (font == nullptr)
        font = GetStockObject(DEFAULT_GUI_FONT);
    if (font == nullptr)
        font = GetStockObject(ANSI_VAR_FONT);
    LOGFONTA description = {};
    // Both variants copy one LOGFONT and differ only in underline. If no font can be described,
    // both stay null and UseFont ignores them.
    if (font != nullptr && GetObjectA(font, sizeof description, &description) != 0) {
        description.lfUnderline = FALSE;
        m_plainFont = CreateFontIndirectA(&description);
        description.lfUnderline = TRUE;
        m_underlinedFont = CreateFontIndirectA(&description);
    }

    // Fitting comes after the fonts exist because FitToText measures with the underlined font.
    FitToText();
    if (m_cursor == nullptr)
        LoadHandCursor();
    // A mode chosen before the control existed takes effect now; the hover
    // mode keeps the template's font until the first hover.
    if (m_underlineMode == UnderlineAlways)
        UseFont(m_underlinedFont, true);
    CreateTooltip();
}

// Loads the module only as data to read a cursor resource, and copies the cursor so the result
// does not depend on the module freed right after. The caller owns the copy; null means the module
// or cursor was not found.
HCURSOR CopyCursorFromFile(const std::string& modulePath, UINT id)
{
    HMODULE library = LoadLibraryExA(modulePath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (library == nullptr)
        return nullptr;
    HCURSOR cursor = LoadCursorA(library, MAKEINTRESOURCEA(id));
    HCURSOR copy = cursor != nullptr ? CopyCursor(cursor) : nullptr;
    FreeLibrary(library);
    return copy;
}

void CLinkLabel::LoadHandCursor()
{
    char folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    // A zero or too-long length leaves m_cursor null, and WM_SETCURSOR then answers FALSE without
    // setting a cursor.
    if (length == 0 || length >= sizeof folder)
        return;
    m_cursor = CopyCursorFromFile(std::string(folder) + "\\winhlp32.exe", 106);
}

// Repeated calls, or calls before the window exists, do nothing.
void CLinkLabel::CreateTooltip()
{
    HWND hwnd = GetSafeHwnd();
    if (m_tooltip != nullptr || hwnd == nullptr)
        return;
    m_tooltip = CreateControlTooltip(hwnd);
    if (m_tooltip == nullptr)
        return;
    AddControlTool(m_tooltip, hwnd, TipToolId, m_address.c_str());
}

// Before the window exists only the address is stored, for OnSubclassed to use. Afterwards the
// window is refitted and the tooltip text replaced; the caption is not changed, so FitToText
// measures the existing caption.
void CLinkLabel::SetLinkAddress(const std::string& address)
{
    m_address = address;
    HWND hwnd = GetSafeHwnd();
    if (hwnd == nullptr)
        return;
    FitToText();
    if (m_tooltip != nullptr) {
        TOOLINFOA tool = {};
        tool.cbSize = sizeof tool;
        tool.hwnd = hwnd;
        tool.uId = TipToolId;
        // hwnd and uId identify the tool to update; lpszText carries the new text.
        tool.lpszText = const_cast<char*>(m_address.c_str());
        SendMessageA(m_tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// Fonts switch only when the mode changes and the window exists, but the mode is always stored so
// OnSubclassed applies it later. Any mode other than UnderlineAlways installs the plain font.
void CLinkLabel::SetUnderlineMode(int mode)
{
    if (mode != m_underlineMode && GetSafeHwnd() != nullptr) {
        UseFont(mode == UnderlineAlways ? m_underlinedFont : m_plainFont, true);
        InvalidateRect(*this, nullptr, TRUE);
    }
    m_underlineMode = mode;
}

// A null font is ignored, so a failed CreateFontIndirectA leaves the current font in place.
void CLinkLabel::UseFont(HFONT font, bool redraw)
{
    if (font != nullptr)
        SendMessageA(*this, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw ? TRUE : FALSE);
}

void CLinkLabel::FitToText()
{
    HWND hwnd = GetSafeHwnd();
    if (hwnd == nullptr || !m_fitToText)
        return;
    HWND parent = GetParent(hwnd);
    RECT window;
    RECT client;
    GetWindowRect(hwnd, &window);
    // SetWindowPos places a child in parent client coordinates, so the screen rectangle is
    // converted first.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&window), 2);
    GetClientRect(hwnd, &client);

    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const std::string text = GetWindowTextString(hwnd);
    HDC dc = GetDC(hwnd);
    if (dc == nullptr)
        return;
    // Measures with the underlined font when one exists, so the fitted size matches the font shown
    // while underlined.
    HFONT font = m_underlinedFont != nullptr ? m_underlinedFont
                                             : reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
    RECT measured = {0, 0, 0, 0};
    // DT_CALCRECT only measures; mirroring SS_NOPREFIX makes an ampersand count as a character
    // rather than an accelerator marker.
    DrawTextA(dc, text.c_str(), -1, &measured, DT_CALCRECT | ((style & SS_NOPREFIX) != 0 ? DT_NOPREFIX : 0));
    if (oldFont != nullptr)
        SelectObject(dc, oldFont);
    ReleaseDC(hwnd, dc);

    const RECT fitted = FitLabelRect(window, client, SIZE{measured.right - measured.left, measured.bottom - measured.top}, style);
    SetWindowPos(hwnd, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Results above 32 mean success. On failure it tries the open command registered for the class
// named by .htm, returning the original shell result whenever any fallback step fails.
INT_PTR CLinkLabel::OpenAddress(const std::string& address, int showCommand)
{
    const INT_PTR shellResult = ShellOpen(address, showCommand);
    if (shellResult > 32)
        return shellResult;
    std::string pageClass;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, ".htm", pageClass) || pageClass.empty())
        return shellResult;
    std::string registered;
    if (!ReadDefaultValue(HKEY_CLASSES_ROOT, pageClass + "\\shell\\open\\command", registered))
        return shellResult;
    const std::string commandLine = BuildFallbackCommandLine(registered, address);
    if (commandLine.empty())
        return shellResult;
    // Returned as is; OnClicked judges it with the same above-32 test.
    return static_cast<INT_PTR>(RunCommandLine(commandLine, showCommand));
}

void CLinkLabel::ShowOpenError(INT_PTR code)
{
    AppMessageBox(OpenErrorText(code), MB_OK | MB_ICONEXCLAMATION);
}

// Clearing the hover flag lets the next WM_CTLCOLORSTATIC choose the visited or link colour.
// Success marks the link visited and repaints; failure clears visited, beeps and shows the reason.
void CLinkLabel::OnClicked()
{
    m_pointerOver = false;
    const INT_PTR result = OpenAddress(m_address, SW_SHOW);
    m_visited = result > 32;
    if (m_visited) {
        InvalidateRect(*this, nullptr, TRUE);
    } else {
        MessageBeep(MB_ICONEXCLAMATION);
        ShowOpenError(result);
    }
}

// Polls the pointer position of the last message; while it is inside the client area hover
// continues. On leaving, the timer stops, the plain font returns unless underlining is permanent,
// and the area is repainted.
void CLinkLabel::OnHoverTimer()
{
    HWND hwnd = GetSafeHwnd();
    const DWORD position = GetMessagePos();
    // Signed 16-bit coordinates keep positions left of or above the primary monitor negative.
    POINT point = {static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    ScreenToClient(hwnd, &point);
    RECT client;
    GetClientRect(hwnd, &client);
    if (PtInRect(&client, point))
        return;
    m_pointerOver = false;
    KillTimer(hwnd, m_timerId);
    if (m_underlineMode != UnderlineAlways)
        UseFont(m_plainFont, false);
    // A little below the text too, where the underline was.
    client.bottom += 10;
    InvalidateRect(hwnd, &client, TRUE);
}

// Handles background, cursor and hover, then passes every message except WM_ERASEBKGND and
// WM_SETCURSOR on to the original static procedure.
LRESULT CLinkLabel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT client;
        GetClientRect(*this, &client);
        // Paints the background here because WM_CTLCOLORSTATIC returns a null brush with
        // transparent text.
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return TRUE;
    }
    case WM_SETCURSOR:
        if (m_cursor == nullptr)
            return FALSE;
        SetCursor(m_cursor);
        return TRUE;
    case WM_MOUSEMOVE:
        // Only the first move after entering starts hover; later moves are ignored until
        // OnHoverTimer sees the pointer leave.
        if (!m_pointerOver) {
            m_pointerOver = true;
            if (m_underlineMode == UnderlineHover)
                UseFont(m_underlinedFont, false);
            InvalidateRect(*this, nullptr, TRUE);
            SetTimer(*this, m_timerId, HoverTimerPeriod, nullptr);
        }
        break;
    case WM_TIMER:
        if (wParam == m_timerId)
            OnHoverTimer();
        break;
    case WM_DESTROY:
        KillTimer(*this, m_timerId);
        break;
    default:
        break;
    }
    return CallOriginalProc(message, wParam, lParam);
}

bool CLinkLabel::OnReflectedMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result)
{
    switch (message) {
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // Hover colour takes precedence over visited, and visited over the normal link colour.
        SetTextColor(dc, m_pointerOver ? m_hoverColour : (m_visited ? m_visitedColour : m_linkColour));
        SetBkMode(dc, TRANSPARENT);
        *result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return true;
    }
    case WM_COMMAND:
        // STN_CLICKED arrives only because OnSubclassed set SS_NOTIFY.
        if (HIWORD(wParam) != STN_CLICKED)
            return false;
        OnClicked();
        return true;
    default:
        return false;
    }
}
