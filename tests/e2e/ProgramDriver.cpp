/*
 * Implements the helpers the driver header declares, all working on the program from outside its
 * process. Top-level windows come from EnumWindows filtered by owning process, while panels and
 * controls come from walking a window's direct children. A message box is recognised as a visible
 * #32770 dialog with an OK button and a static text control, and clicks are posted as WM_COMMAND.
 * StartAndWaitForMainWindow polls through DrivenProgram::WaitUntil, so boxes are answered while it
 * waits, and it reads the registry before and after start-up to judge the one-time autorun
 * question.
 */
#include "ProgramDriver.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// MainWindow() compares the dialog text against this exactly, through TextOf.
const char MainWindowTitle[] = "Thumbfort - tarnwick";
const char AppName[] = "Plugwarden";
const char QuarantineSignature[] = "tarnwick";
// Default bound for each WaitUntil; StartAndWaitForMainWindow also uses it for its tight
// visibility poll.
const DWORD StepTimeoutMs = 15000;
const char PoliciesExplorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

// Answers are looked up by the box's whole text in a map, so this must match it character for
// character, including the CR LF.
const char AskDisableAutorun[] =
    "AUTORUN of USB drive is potentially unsafe.\r\nDo you want to disable AUTORUN of USB drive?";

namespace {

// Passed through EnumWindows' LPARAM so the callback can filter by owner and collect into found.
struct WindowSearch {
    DWORD processId;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOfProcess(HWND window, LPARAM param)
{
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId)
        search->found.push_back(window);
    // Always TRUE, so the enumeration visits every top-level window of the desktop.
    return TRUE;
}

// The text control of a message box: a static with the id 0xFFFF.
HWND MessageTextControl(HWND dialog)
{
    for (HWND child : ChildrenOf(dialog)) {
        // Only the low 16 bits are compared, so a control id that reads back as -1 also counts as
        // 0xFFFF.
        const UINT id = static_cast<UINT>(GetDlgCtrlID(child)) & 0xFFFF;
        // Statics of the SS_ICON type are excluded so that a box's icon is not taken for its text.
        if (id == 0xFFFF && lstrcmpiA(ClassOf(child).c_str(), "Static") == 0 &&
            (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
            return child;
    }
    // Null makes MessageBoxesOf skip the dialog as not a message box.
    return nullptr;
}

} // namespace

std::string Env(const char* name)
{
    char value[1024];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    // A zero return means unset or empty; a return of at least the buffer size is the size the
    // value needs, so it did not fit. Both give "", e.g. a 1100-character value reads as empty.
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

std::string ClassOf(HWND window)
{
    char name[128];
    const int length = GetClassNameA(window, name, sizeof name);
    // GetClassNameA returns 0 on failure, which is clamped to give an empty name.
    return std::string(name, length > 0 ? length : 0);
}

// WM_GETTEXT is marshalled between processes; a hung window gives a marker.
std::string TextOf(HWND window)
{
    char text[1024] = {};
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                             &length))
        return "<window did not answer WM_GETTEXT>";
    // The buffer was zeroed, so strnlen finds the end even if the returned length is not used.
    return std::string(text, strnlen(text, sizeof text));
}

// Escapes CR and LF so box texts stay on one line in failure output; AskDisableAutorun prints its
// "\r\n" as the four characters \r\n.
std::string Printable(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    WindowSearch search = {processId, {}};
    EnumWindows(CollectWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    // GW_HWNDNEXT walks siblings in z-order, so only direct children are returned, not
    // grandchildren.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

std::vector<MessageBoxSeen> MessageBoxesOf(DWORD processId)
{
    std::vector<MessageBoxSeen> boxes;
    for (HWND window : TopLevelWindowsOf(processId)) {
        // #32770 is the system dialog class; hidden dialogs are skipped, so a box is only reported
        // while it is shown.
        if (ClassOf(window) != "#32770" || !IsWindowVisible(window))
            continue;
        HWND text = MessageTextControl(window);
        // Needing both a text static and an OK button keeps other dialogs of the process, such as
        // the main window, from being taken for boxes; the caption is the dialog's own text.
        if (text != nullptr && GetDlgItem(window, IDOK) != nullptr)
            boxes.push_back({window, TextOf(window), TextOf(text)});
    }
    return boxes;
}

void PressButton(HWND dialog, int id)
{
    // Posted, not sent, so the caller does not wait on the handler, which may open modal boxes
    // that only this process would answer.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Panels are the child dialogs of the main window.
std::vector<HWND> PanelsOf(HWND main)
{
    std::vector<HWND> panels;
    // Only direct children of dialog class count; other child controls are ignored.
    for (HWND child : ChildrenOf(main))
        if (ClassOf(child) == "#32770")
            panels.push_back(child);
    return panels;
}

std::vector<HWND> VisiblePanelsOf(HWND main)
{
    std::vector<HWND> visible;
    for (HWND panel : PanelsOf(main))
        if (IsWindowVisible(panel))
            visible.push_back(panel);
    return visible;
}

bool IsShieldPanel(HWND panel)
{
    // The list-view class check tells the shield panel apart, because other panels reuse 1015.
    HWND list = GetDlgItem(panel, ShieldList);
    return list != nullptr && ClassOf(list) == WC_LISTVIEWA;
}

HWND ShieldPanelOf(HWND main)
{
    for (HWND panel : PanelsOf(main))
        if (IsShieldPanel(panel))
            return panel;
    return nullptr;
}

void PressShieldDeleteAll(HWND shield)
{
    // Posted like PressButton so that the confirmation boxes Delete all may show can be answered
    // by the caller's WaitUntil.
    PostMessageA(shield, WM_COMMAND, MAKEWPARAM(ShieldDeleteAll, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(shield, ShieldDeleteAll)));
}

std::string Describe(const std::vector<Row>& rows)
{
    // For two rows this gives "2 rows:" followed by one indented line per row, such as "a" | "b".
    std::string text = std::to_string(rows.size()) + " rows:";
    for (const Row& row : rows)
        text += "\n  \"" + row.threat + "\" | \"" + row.state + "\"";
    return text;
}

// The program asks about USB autorun until this setting exists.
bool AutorunSettingPresent()
{
    char value[100];
    DWORD length = sizeof value;
    // RRF_RT_REG_SZ restricts the type; a value of another type, or one longer than 100 bytes
    // (ERROR_MORE_DATA), counts as absent.
    return RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\tarnwick", "autorun", RRF_RT_REG_SZ, nullptr, value, &length) ==
           ERROR_SUCCESS;
}

// The screen under `window`, as a 24-bit bitmap file.
bool CaptureWindow(HWND window, const std::string& path)
{
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // A minimised or empty window gives no size to capture.
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height makes a bottom-up DIB, the row order of a BMP file, so the bits can be
    // written unchanged.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows are padded to 4 bytes: a width of 101 gives 303 bytes, and (303 + 3) / 4 * 4 = 304.
    const DWORD stride = ((static_cast<DWORD>(width) * 3 + 3) / 4) * 4;
    const DWORD imageLength = stride * static_cast<DWORD>(height);
    info.bmiHeader.biSizeImage = imageLength;

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool copied = false;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // Copies from the screen DC, so whatever lies on top of the window is in the picture too.
        copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
        // GDI may batch drawing; flushing makes the bits complete before they are read.
        GdiFlush();
        // The bitmap is deselected before DeleteObject, which cannot delete a bitmap still
        // selected into a DC.
        SelectObject(memory, old);
    }
    bool written = false;
    if (copied) {
        BITMAPFILEHEADER file = {};
        file.bfType = 0x4D42;
        // A 24-bit image has no colour table, so the pixels follow the two headers directly.
        file.bfOffBits = sizeof file + sizeof info.bmiHeader;
        file.bfSize = file.bfOffBits + imageLength;
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            written = std::fwrite(&file, sizeof file, 1, out) == 1 &&
                      std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
                      std::fwrite(bits, imageLength, 1, out) == 1;
            // The fclose result is joined in, so a failed final flush also counts as not written.
            written = std::fclose(out) == 0 && written;
        }
    }
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return written;
}

// Brings the main window up the way the tray icon does and lets it paint.
void RestoreAndSettle(HWND main)
{
    // Async, so a hung UI thread cannot block the driver here.
    ShowWindowAsync(main, SW_RESTORE);
    SetForegroundWindow(main);
    DWORD_PTR result = 0;
    // A WM_NULL sent with a timeout returns once the UI thread has handled what was queued before
    // it; the second one, after the sleep, waits for painting to catch up.
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(400);
    SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
}

HWND StartAndWaitForMainWindow(DrivenProgram& program, const std::string& exe, std::vector<std::string>* problems)
{
    // Started() is false when StartProgram failed in the constructor.
    if (!program.Started()) {
        problems->push_back("CreateProcess failed for " + exe + ": error " + std::to_string(GetLastError()));
        return nullptr;
    }
    HWND main = nullptr;
    // Taken before waiting: only when the setting is absent are the autorun checks at the end
    // made.
    const bool asksAutorun = !AutorunSettingPresent();
    // Removed so that finding the policy value afterwards shows the OK answer wrote it.
    if (asksAutorun)
        RegDeleteKeyValueA(HKEY_CURRENT_USER, PoliciesExplorerKey, "NoDriveTypeAutoRun");
    // The lambda assigns main, so the handle found by the last poll is kept.
    if (!program.WaitUntil([&] { return (main = program.MainWindow()) != nullptr; })) {
        problems->push_back(std::string("no top-level dialog titled \"") + MainWindowTitle + "\" within " +
                            std::to_string(StepTimeoutMs) + " ms; process alive: " + std::to_string(program.Alive()) +
                            "; message boxes answered:" + program.AnsweredList());
        return nullptr;
    }
    if (GetPropA(main, AppName) == nullptr)
        problems->push_back(std::string("the main window carries no property \"") + AppName + "\"");
    // The window may be found while it is still being created, hidden.
    // Start-up shows it (the drives are inspected) and then hides it with
    // the close command it posted itself: only hidden after shown means
    // start-up is done. The shown phase is short, so it is polled tightly.
    const DWORD start = GetTickCount();
    // This loop does not go through WaitUntil, so it answers boxes itself; the autorun question
    // can come up during the shown phase.
    while (!IsWindowVisible(main) && GetTickCount() - start < StepTimeoutMs) {
        program.AnswerMessageBoxes();
        Sleep(1);
    }
    if (!program.WaitUntil([&] { return !IsWindowVisible(main); }))
        problems->push_back("start-up did not hide the main window into the notification area");
    if (asksAutorun) {
        const auto& answered = program.Answered();
        // Answered() holds exact texts, so this finds the question only if the box text matched
        // AskDisableAutorun.
        if (std::find(answered.begin(), answered.end(), AskDisableAutorun) == answered.end())
            problems->push_back("the first start did not ask about USB autorun; message boxes answered:" +
                                program.AnsweredList());
        if (!AutorunSettingPresent())
            problems->push_back("the autorun question was not recorded in the settings");
        DWORD policy = 0;
        DWORD length = sizeof policy;
        if (RegGetValueA(HKEY_CURRENT_USER, PoliciesExplorerKey, "NoDriveTypeAutoRun", RRF_RT_REG_DWORD, nullptr,
                         &policy, &length) != ERROR_SUCCESS)
            problems->push_back("answering OK to the autorun question wrote no NoDriveTypeAutoRun policy");
    }
    return main;
}

HWND PanelWith(HWND main, int control, const char* className)
{
    // Returns the first panel whose control of that id has the class, or null.
    for (HWND panel : PanelsOf(main)) {
        HWND item = GetDlgItem(panel, control);
        if (item != nullptr && ClassOf(item) == className)
            return panel;
    }
    return nullptr;
}

std::vector<Row> ReadRows(const DrivenProgram& program, HWND panel, int list)
{
    std::vector<Row> rows;
    // The view allocates in the program's process and frees on scope exit; Read assigns only on
    // success, so a failed read leaves rows empty.
    RemoteListView view(program.Process(), GetDlgItem(panel, list));
    view.Read(&rows);
    return rows;
}

bool SendDeviceArrival(HWND main, const std::string& letters)
{
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    for (char letter : letters)
        volume.dbcv_unitmask |= 1u << (letter - 'A');
    DWORD_PTR result = 0;
    // SMTO_NORMAL waits up to StepTimeoutMs for the handler; zero means the send failed or timed
    // out.
    return SendMessageTimeoutA(main, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume),
                               SMTO_NORMAL, StepTimeoutMs, &result) != 0;
}
