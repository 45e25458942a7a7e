/*
 * Fills the shield panel's threat list with what JudgeStickRoot finds in each drive root, and
 * remembers each listed shortcut that stood in for hidden entries, together with its root. After a
 * delete of one row or of all rows, OfferToShowHiddenFiles checks root by root whether every such
 * shortcut is deleted. If so and the user agrees, ShowHiddenRootEntries clears hidden and system
 * on those entries and renames blank-named folders. List generations tie each delete to the list
 * it ran on, so a list emptied meanwhile is left alone.
 */
#include "panels/usb/ShieldPanel.h"

#include "drives/DrivesRes.h"
#include "drives/RootJudgement.h"
#include "drives/Shortcuts.h"
#include "drives/ThreatRules.h"
#include "framework/MessageBox.h"
#include "framework/Strings.h"
#include "framework/WideText.h"
#include "panels/PanelButtons.h"
#include "panels/PanelsRes.h"
#include "panels/usb/ShieldPanelRes.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// Shown after each delete-all ends, once the offer to show hidden files is over.
const char ReplugDrive[] = "Please remove your USB disk and plug it into the computer again";

// Lowers ASCII letters only, so names that differ only in the case of other letters compare
// unequal; every name comparison in ShowHiddenRootEntries goes through it.
std::wstring LowerWide(std::wstring text)
{
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return text;
}

// Tries "Recovered files", then "Recovered files (2)" up to "(99)", skipping names that exist. For
// example, with "Recovered files" taken and "(2)" free, the folder becomes "Recovered files (2)".
// A name taken between the check and the rename fails with an exists error, and the next number is
// tried. Any other error, or all 99 names taken, leaves the folder as it is.
void RenameBlankFolder(const std::wstring& root, const std::wstring& name)
{
    const std::wstring from = root + name;
    for (int number = 1; number <= 99; ++number) {
        std::wstring to = root + L"Recovered files";
        if (number > 1)
            to += L" (" + std::to_wstring(number) + L")";
        if (GetFileAttributesW(LongPathForm(to).c_str()) != INVALID_FILE_ATTRIBUTES)
            continue;
        // Within one folder a rename moves nothing, and without the replace
        // flag it never takes the place of an entry made meanwhile.
        if (MoveFileExW(LongPathForm(from).c_str(), LongPathForm(to).c_str(), 0))
            return;
        const DWORD error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return;
    }
}

} // namespace

void ShowHiddenRootEntries(const std::wstring& root, const std::vector<std::wstring>& stoodFor,
                           const std::vector<std::wstring>& keepHidden)
{
    // An empty root would turn the pattern into a bare "*", searching the current folder.
    if (root.empty())
        return;
    // Kept paths are matched whole against the lowered root plus the lowered entry name, so they
    // must begin with the same root as given here.
    std::vector<std::wstring> keep;
    for (const std::wstring& path : keepHidden)
        keep.push_back(LowerWide(path));
    struct Entry {
        std::wstring name;
        DWORD attributes;
    };
    std::vector<Entry> entries;
    WIN32_FIND_DATAW found;
    // Names are appended straight to root, so root must end in a backslash, as "E:\" does.
    HANDLE find = FindFirstFileW(LongPathForm(root + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do
        entries.push_back(Entry{found.cFileName, found.dwFileAttributes});
    while (FindNextFileW(find, &found));
    FindClose(find);

    // Entries with these names, compared lowered, are never touched, even when named in stoodFor
    // or blank.
    const wchar_t* const systemNames[] = {L".", L"..", L"system volume information", L"$recycle.bin",
                                          L"recycler", L"recycled", L"autorun.inf", L"desktop.ini"};
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const Entry& entry : entries) {
        const std::wstring lower = LowerWide(entry.name);
        bool leave = false;
        for (const wchar_t* name : systemNames)
            leave = leave || lower == name;
        for (const std::wstring& path : keep)
            leave = leave || path == LowerWide(root) + lower;
        if (leave)
            continue;
        const bool blankFolder = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && IsBlankName(entry.name);
        bool hiddenByShortcut = false;
        for (const std::wstring& name : stoodFor)
            hiddenByShortcut = hiddenByShortcut || LowerWide(name) == lower;
        // A name counts only while it still carries the hidden flag; an entry already visible
        // keeps its attributes.
        hiddenByShortcut = hiddenByShortcut && (entry.attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
        if (!hiddenByShortcut && !blankFolder)
            continue;
        const std::wstring path = root + entry.name;
        // A blank-named folder is the worm's own hiding place: shown whole.
        if (hiddenByShortcut || (blankFolder && (entry.attributes & hiddenSystem) != 0)) {
            // The directory flag is masked out because SetFileAttributesW cannot set it, and
            // NORMAL is valid only alone. For example, 0x16 (directory, hidden, system) becomes
            // NORMAL, and 0x26 (archive, hidden, system) becomes 0x20.
            DWORD shown = entry.attributes & ~(hiddenSystem | FILE_ATTRIBUTE_DIRECTORY);
            SetFileAttributesW(LongPathForm(path).c_str(), shown != 0 ? shown : FILE_ATTRIBUTE_NORMAL);
        }
        // A blank-named folder is renamed even when it was not hidden.
        if (blankFolder)
            RenameBlankFolder(root, entry.name);
    }
}

CShieldPanel::CShieldPanel() : CThreatListPanel(IDD_SHIELD_PANEL) {}

CShieldPanel::~CShieldPanel() = default;

// clang-format off
BEGIN_MESSAGE_TABLE(CShieldPanel, CThreatListPanel)
    ON_NOTIFY(LVN_GETDISPINFOW, IDC_SHIELD_LIST, OnGetDisplayInfo)
    ON_BN_CLICKED(IDC_SHIELD_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_SHIELD_DELETE_ALL, OnDeleteAll)
END_MESSAGE_TABLE()
// clang-format on

BOOL CShieldPanel::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpThreatList(IDC_SHIELD_LIST, IDC_SHIELD_STATUS, IDS_SHIELD_COLUMN_THREAT, IDS_SHIELD_COLUMN_STATE);
    SetUpPanelButtons(*this, {{&m_delete, IDC_SHIELD_DELETE, IDB_SHIELD_DELETE},
                              {&m_deleteAll, IDC_SHIELD_DELETE_ALL, IDB_SHIELD_DELETE}});
    m_picture.SubclassDlgItem(IDC_SHIELD_PICTURE, *this);
    m_picture.AssignBitmaps(IDB_SHIELD_PICTURE, PictureTransparentColour);
    m_picture.SetBorderVisible(false);
    return TRUE;
}

// Each byte is taken as a drive letter; for example, {'E','F'} gives "E:\" then "F:\", judged in
// that order.
bool CShieldPanel::InspectDrives(const BYTE* letters, size_t count)
{
    if (letters == nullptr || count == 0)
        return false;
    std::vector<std::wstring> roots;
    for (size_t i = 0; i < count; ++i)
        roots.push_back(std::wstring(1, static_cast<wchar_t>(letters[i])) + L":\\");
    InspectRoots(roots);
    return true;
}

void CShieldPanel::InspectRoots(const std::vector<std::string>& roots)
{
    std::vector<std::wstring> wideRoots;
    for (const std::string& root : roots)
        wideRoots.push_back(WideFromAnsi(root));
    InspectRoots(wideRoots);
}

void CShieldPanel::InspectRoots(const std::vector<std::wstring>& roots)
{
    // The buttons are not turned off while the roots are judged: this thread
    // handles no click and draws nothing until it returns, and turning them
    // off and on again is time the user would wait for nothing.
    size_t rowCount = 0;
    for (const std::wstring& root : roots) {
        std::vector<RootThreat> threats;
        // A root that JudgeStickRoot does not accept adds no rows and no shortcuts.
        if (!JudgeStickRoot(root, &threats))
            continue;
        for (const RootThreat& threat : threats) {
            const std::wstring path = root + threat.name;
            // Rows go in from index 0, so this call's rows stand before any already listed; the
            // path is what OfferToShowHiddenFiles later matches against rows.
            InsertRow(rowCount++, path, IDS_VERDICT_RISKY);
            if (!threat.stoodFor.empty())
                m_hidingShortcuts.push_back(HidingShortcut{root, path, threat.stoodFor});
        }
    }
    // The caller emptied the list, which stands at its top: it need not
    // work out where to scroll to.
    ShowRowCount(LVSICF_NOSCROLL);
    // The count covers only the rows added by this call.
    ShowThreatCount(rowCount);
    // On only if no delete-all worker of an earlier list still runs.
    UpdateButtons();
}

void CShieldPanel::EmptyThreatList()
{
    EmptyRows();
    // The shortcuts go with the rows, as OfferToShowHiddenFiles looks up each one by its row path.
    m_hidingShortcuts.clear();
}

void CShieldPanel::EnableButtons(bool enable)
{
    EnableWindow(m_delete, enable);
    EnableWindow(m_deleteAll, enable);
}

void CShieldPanel::UpdateButtons()
{
    // Both delete buttons stay off while any delete-all worker runs, whichever list it began on.
    EnableButtons(!IsDeletingAll());
}

void CShieldPanel::OnDeleteAllEnded(unsigned listGeneration)
{
    OfferToShowHiddenFiles(listGeneration);
    // The replug message comes whether or not the question was asked.
    AppMessageBox(ReplugDrive);
}

void CShieldPanel::OnDeleteEnded(unsigned listGeneration)
{
    OfferToShowHiddenFiles(listGeneration);
}

void CShieldPanel::OfferToShowHiddenFiles(unsigned listGeneration)
{
    // A delete that ran on an earlier list finds other rows now; nothing is offered.
    if (listGeneration != ListGeneration())
        return;
    // The roots whose shortcuts that stood in for hidden entries are all gone.
    const auto deleted = [this](const std::wstring& path) {
        for (const ThreatRow& row : Rows())
            if (row.path == path)
                return row.state == IDS_STATE_DELETED;
        // A shortcut whose row is not found counts as not deleted, which keeps its root from being
        // offered.
        return false;
    };
    std::vector<std::wstring> roots;
    for (const HidingShortcut& shortcut : m_hidingShortcuts)
        if (std::find(roots.begin(), roots.end(), shortcut.root) == roots.end())
            roots.push_back(shortcut.root);
    for (const HidingShortcut& shortcut : m_hidingShortcuts)
        if (!deleted(shortcut.path))
            roots.erase(std::remove(roots.begin(), roots.end(), shortcut.root), roots.end());
    if (roots.empty())
        return;
    // Asked once for these roots, whatever the answer.
    std::vector<HidingShortcut> done;
    // The offered roots' shortcuts move to done, so a later delete on this list does not ask about
    // them again; done also supplies their stoodFor names.
    for (auto it = m_hidingShortcuts.begin(); it != m_hidingShortcuts.end();) {
        if (std::find(roots.begin(), roots.end(), it->root) != roots.end()) {
            done.push_back(*it);
            it = m_hidingShortcuts.erase(it);
        } else {
            ++it;
        }
    }
    if (AppMessageBox(IDS_ASK_SHOW_HIDDEN_FILES, MB_OKCANCEL) != IDOK)
        return;
    // A device notification handled inside the question may have emptied the
    // list: its drives are then no longer the ones the user was asked about.
    if (listGeneration != ListGeneration())
        return;
    // Rows not yet deleted are still threats, so their paths stay hidden.
    std::vector<std::wstring> stillListed;
    for (const ThreatRow& row : Rows())
        if (row.state != IDS_STATE_DELETED)
            stillListed.push_back(row.path);
    for (const std::wstring& root : roots) {
        // A root with several shortcuts passes the names of all of them together.
        std::vector<std::wstring> stoodFor;
        for (const HidingShortcut& shortcut : done)
            if (shortcut.root == root)
                stoodFor.insert(stoodFor.end(), shortcut.stoodFor.begin(), shortcut.stoodFor.end());
        ShowHiddenRootEntries(root, stoodFor, stillListed);
    }
}
