/*
 * Tests the disk cleanup in four layers. CleanupFolders picks the folders to sweep from TMP, TEMP
 * and the shell's cookie and recent folders, limited to SweepPlaces. SweepFolder deletes the files
 * below one folder and reports a row for each. ClearBrowserCache removes WinINet cache entries.
 * The repair panel runs all of them after a confirmation. Link and race tests depend on a wrapper
 * script that names its fixture folders in environment variables and carries out swap requests
 * written into the fixture. Environment variables and registry values are changed through guards
 * that restore them when they go out of scope.
 */
#include "RepairTestSupport.h"
#include "framework/Strings.h"
#include "panels/system/CleanupRules.h"
#include "support/RegistryGuard.h"
#include "support/TempFolder.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <shellapi.h>
#include <shlobj.h>
#include <wininet.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// The tests point Cookies and Recent here at their own folders; the copies under Shell Folders
// below are guarded as well, so the values the shell writes back are restored too.
const char UserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char ShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Any readable attributes count, so this is true for folders as well as files.
bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Gives an empty string when the variable is unset or does not fit in MAX_PATH; when the buffer is
// too small, GetEnvironmentVariableA returns the size it needs, which is at least the buffer's
// size.
std::string FromEnvironment(const char* name)
{
    char path[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, path, sizeof path);
    return length > 0 && length < sizeof path ? path : "";
}

// The fixture the wrapper script made, with its links (trailing backslash).
std::string Fixture()
{
    return FromEnvironment("PLUGWARDEN_CLEANUP_FIXTURE");
}

// Links the wrapper script made in the user's temporary folder: "hop" leads
// to the fixture's "victim", "inner" to "real-inner" beside it.
std::string TempLinks()
{
    return FromEnvironment("PLUGWARDEN_CLEANUP_TEMP_LINKS");
}

// The Unix path of a path on Z:, where the build folder is.
std::string UnixPath(const std::string& path)
{
    std::string unix = path.substr(2);
    for (char& c : unix) {
        if (c == '\\')
            c = '/';
    }
    while (unix.size() > 1 && unix.back() == '/')
        unix.pop_back();
    return unix;
}

// Has the wrapper script swap `folder` (on Z:) for a link to `target`, as
// another program could between two steps of a sweep; false when it did not.
bool SwapForLink(const std::string& folder, const std::string& target)
{
    // The request is written under a ".new" name and then renamed, so the script never reads a
    // half-written request. A leftover done marker is deleted first so that it cannot be taken for
    // this swap's answer.
    const std::string request = Fixture() + "swap-request";
    const std::string done = Fixture() + "swap-done";
    DeleteFileA(done.c_str());
    if (!WriteTestFile(request + ".new", UnixPath(folder) + "\n" + UnixPath(target) + "\n") ||
        !MoveFileA((request + ".new").c_str(), request.c_str()))
        return false;
    // The done marker is deleted again on success, so the next swap starts from a clean state; a
    // timeout or a failed delete gives false.
    return WaitUntil([&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000) &&
           DeleteFileA(done.c_str()) != FALSE;
}

// An environment variable of the process, given back afterwards.
class EnvironmentGuard {
public:
    // The old value is recorded only when it is set and fits the 1024-byte buffer; the destructor
    // puts it back, or deletes the variable by passing nullptr when none was recorded.
    explicit EnvironmentGuard(const char* name) : m_name(name)
    {
        char value[1024];
        const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
        m_existed = length > 0 && length < sizeof value;
        if (m_existed)
            m_value = value;
    }
    ~EnvironmentGuard() { SetEnvironmentVariableA(m_name, m_existed ? m_value.c_str() : nullptr); }
    // Not copyable, so each variable is restored by exactly one guard.
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    void Set(const char* value) const { SetEnvironmentVariableA(m_name, value); }

private:
    // Only the pointer is kept, so the name must outlive the guard; every caller here passes a
    // literal.
    const char* m_name;
    bool m_existed = false;
    std::string m_value;
};

// Collects each reported row as its content and its state's resource text, in the order
// SweepFolder reports them. beforeOpen is handed on unchanged and is called with a path before
// that path is opened.
Rows Sweep(const std::string& folder, const SweepStep& beforeOpen = nullptr)
{
    Rows rows;
    SweepFolder(
        folder, [&rows](const RepairRow& row) { rows.emplace_back(row.content, LoadResString(row.state)); },
        beforeOpen);
    return rows;
}

// Clearing TMP and TEMP makes GetTempPathA fall back to the profile, which the first assertion
// confirms. The profile must then be left out, leaving only the cookie and recent folders. Setting
// TMP back to a real folder brings that folder into the list.
TEST(CleanupFolders, WithoutTmpAndTempTheProfileIsNotSwept)
{
    // Made while the temporary path is still the user's temporary folder.
    TempFolder fixture;
    EnvironmentGuard tmp("TMP"), temp("TEMP");
    tmp.Set(nullptr);
    temp.Set(nullptr);
    char profile[MAX_PATH] = {};
    ASSERT_GT(GetEnvironmentVariableA("USERPROFILE", profile, sizeof profile), 0u);
    char tempPath[500] = {};
    GetTempPathA(sizeof tempPath, tempPath);
    // Both sides go through NormalizeFolder so that the comparison uses one form.
    ASSERT_EQ(NormalizeFolder(profile), NormalizeFolder(tempPath)) << "the platform's fallback";

    const std::vector<std::string> folders = CleanupFolders();
    EXPECT_EQ(folders.end(), std::find(folders.begin(), folders.end(), NormalizeFolder(profile)));
    EXPECT_EQ(2u, folders.size()); // cookies and recent documents only

    tmp.Set(fixture.Path().c_str());
    const std::vector<std::string> withTemp = CleanupFolders();
    EXPECT_NE(withTemp.end(), std::find(withTemp.begin(), withTemp.end(), NormalizeFolder(fixture.Path())));
}

// TMP and TEMP live in the user's registry, where any program of the user can
// set them; the elevated sweep must not follow them out of the user's
// temporary folders.
TEST(CleanupFolders, ATemporaryFolderOutsideTheUsersOwnIsNotSwept)
{
    const std::string links = TempLinks();
    // The link fixtures exist only when the wrapper script ran; without them the test stops here.
    ASSERT_FALSE(links.empty()) << "run through disk-cleanup-test";
    // Confirms that the hop link really leads to a folder holding a document, so the cases below
    // test a live link.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((links + "hop\\Documents\\letter.txt").c_str()));
    EnvironmentGuard tmp("TMP"), temp("TEMP");
    const struct {
        std::string temp;
        const char* why;
    } cases[] = {
        {"C:\\ProgramData\\", "other programs' data"},
        {"C:\\Program Files (x86)\\", "other programs"},
        {"C:\\Program Files\\", "other programs"},
        {links + "hop\\Documents\\", "a link on the way out of the temporary folder"},
        {links + "inner\\", "a link on the way, even within the temporary folder"},
    };
    for (const auto& c : cases) {
        tmp.Set(c.temp.c_str());
        temp.Set(c.temp.c_str());
        const std::vector<std::string> folders = CleanupFolders();
        // Each unsuitable TMP and TEMP must leave only the cookie and recent folders, and no
        // folder in the list may contain the path that was set.
        EXPECT_EQ(2u, folders.size()) << c.temp << ": " << c.why; // cookies and recent documents only
        for (const std::string& folder : folders)
            EXPECT_EQ(std::string::npos, folder.find(c.temp)) << c.temp << ": " << c.why;
    }
    // Its own folder, and one below it, are swept.
    const std::string own = links + "real-inner\\";
    tmp.Set(own.c_str());
    const std::vector<std::string> folders = CleanupFolders();
    // real-inner is a real folder inside the user's temporary folder, so it is accepted where the
    // link to it was refused.
    EXPECT_NE(folders.end(), std::find(folders.begin(), folders.end(), NormalizeFolder(own)));
    // Nothing is swept where no place allows it.
    EXPECT_TRUE(CleanupFolders({}).empty());
}

TEST(SweepPlaces, TheUsersAndTheSystemsTemporaryAndBrowserFolders)
{
    char profile[MAX_PATH] = {};
    ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_DEFAULT, profile));
    char windows[MAX_PATH] = {};
    ASSERT_GT(GetSystemWindowsDirectoryA(windows, sizeof windows), 0u);
    const std::vector<std::string> places = SweepPlaces();
    // The user's Temp, the Windows Temp and the browser cache folder are each expected verbatim
    // among the places.
    for (const std::string& place :
         {std::string(profile) + "\\AppData\\Local\\Temp", std::string(windows) + "\\Temp",
          std::string(profile) + "\\AppData\\Local\\Microsoft\\Windows\\INetCache"})
        EXPECT_NE(places.end(), std::find(places.begin(), places.end(), place)) << place;
    // What the prefix itself uses for the user's temporary, cookie and recent folders.
    char path[MAX_PATH] = {};
    for (int csidl : {CSIDL_COOKIES, CSIDL_RECENT}) {
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE));
        EXPECT_TRUE(IsInSweepPlace(path, places)) << path;
    }
    ASSERT_GT(GetTempPathA(sizeof path, path), 0u);
    EXPECT_TRUE(IsInSweepPlace(path, places)) << path;
    // No place may contain the profile or the Windows folder itself, so a sweep can never reach
    // either one as a whole.
    for (const std::string& place : places) {
        EXPECT_FALSE(IsWithinFolder(profile, place)) << place;
        EXPECT_FALSE(IsWithinFolder(windows, place)) << place;
    }
}

TEST(SweepFolder, DeletesEveryFileBelowAndKeepsTheFolders)
{
    TempFolder temp;
    ASSERT_TRUE(CreateDirectoryA((temp / "sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((temp / "sub\\deep").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((temp / "empty").c_str(), nullptr));
    ASSERT_TRUE(WriteTestFile(temp / "plain.tmp", "x"));
    ASSERT_TRUE(WriteTestFile(temp / "locked.tmp", "x", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(WriteTestFile(temp / "sub\\inner.tmp", "x", FILE_ATTRIBUTE_SYSTEM));
    ASSERT_TRUE(WriteTestFile(temp / "sub\\deep\\deepest.tmp", "x"));
    ASSERT_TRUE(WriteTestFile(temp / "held.tmp", "x"));
    // A share mode of 0 keeps the file open exclusively, so the sweep's delete of it fails until
    // CloseHandle.
    HANDLE held = CreateFileA((temp / "held.tmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);

    Rows rows = Sweep(temp.Path());
    CloseHandle(held);

    // The folder's own files come before those of its sub-folders.
    ASSERT_EQ(5u, rows.size());
    // Only the first three rows are checked for order; they are the top-level files.
    for (size_t row = 0; row < 3; ++row)
        EXPECT_EQ(std::string::npos, rows[row].first.find("sub\\")) << rows[row].first;
    // Sorted because the order within one folder follows the file system's listing.
    std::sort(rows.begin(), rows.end());
    const Rows expected = {
        {temp / "held.tmp", "Delete failed"},   {temp / "locked.tmp", "Deleted"},
        {temp / "plain.tmp", "Deleted"},        {temp / "sub\\deep\\deepest.tmp", "Deleted"},
        {temp / "sub\\inner.tmp", "Deleted"},
    };
    // Read-only, hidden and system files are deleted; only the file held open fails.
    EXPECT_EQ(expected, rows);
    EXPECT_TRUE(Exists(temp / "held.tmp"));
    EXPECT_FALSE(Exists(temp / "locked.tmp"));
    for (const char* folder : {"sub", "sub\\deep", "empty"})
        EXPECT_TRUE(Exists(temp / folder)) << folder;
    // An empty folder and a missing folder both produce no rows and no error row.
    EXPECT_TRUE(Sweep(temp / "empty\\").empty());
    EXPECT_TRUE(Sweep(temp / "missing\\").empty());
}

TEST(SweepFolder, NeverFollowsALink)
{
    const std::string fixture = Fixture();
    ASSERT_FALSE(fixture.empty()) << "run through disk-cleanup-test";
    ASSERT_TRUE(WriteTestFile(fixture + "links\\plain.tmp", "x"));
    // A link to a file lists as a plain file here.
    ASSERT_TRUE(Exists(fixture + "links\\filelink.tmp"));
    const Rows rows = Sweep(fixture + "links\\");
    // Only the real file is reported and deleted; neither link appears as a row.
    EXPECT_EQ((Rows{{fixture + "links\\plain.tmp", "Deleted"}}), rows);
    // The file under outside survives, and linkdir itself is left in place.
    EXPECT_TRUE(Exists(fixture + "outside\\keep.txt"));
    EXPECT_TRUE(Exists(fixture + "links\\linkdir"));
    // A temporary folder that is itself a link is not swept.
    EXPECT_TRUE(Sweep(fixture + "templink\\").empty());
    EXPECT_TRUE(Exists(fixture + "linked-temp\\inside.txt"));
}

// A folder swapped for a link while the sweep runs: before it is listed, or
// after it was listed and before its files are deleted. Nothing outside the
// swept folder is deleted either way.
TEST(SweepFolder, AFolderSwappedForALinkMeanwhileLeadsNowhere)
{
    const std::string fixture = Fixture();
    ASSERT_FALSE(fixture.empty()) << "run through disk-cleanup-test";
    const struct {
        const char* name;
        const char* swapBefore; // the path, below the swept folder, before whose opening the swap comes
    } cases[] = {
        {"race-listing", "sub\\"},
        {"race-deleting", "sub\\a.tmp"},
    };
    for (const auto& c : cases) {
        // The swept folder and its victim are siblings in the fixture, so a link from sub to the
        // victim leads out of the swept folder.
        const std::string swept = fixture + c.name + "\\";
        const std::string victim = fixture + c.name + "-victim\\";
        ASSERT_TRUE(CreateDirectoryA(swept.c_str(), nullptr)) << c.name;
        ASSERT_TRUE(CreateDirectoryA((swept + "sub").c_str(), nullptr)) << c.name;
        ASSERT_TRUE(CreateDirectoryA(victim.c_str(), nullptr)) << c.name;
        for (const char* name : {"a.tmp", "b.tmp"}) {
            ASSERT_TRUE(WriteTestFile(swept + "sub\\" + name, "x")) << c.name;
            ASSERT_TRUE(WriteTestFile(victim + name, "the user's")) << c.name;
        }
        bool swapped = false;
        // Swaps only once, just before the path named by the case is opened; swapped records
        // whether the script carried out the swap.
        const Rows rows = Sweep(swept, [&](const std::string& path) {
            if (!swapped && path == swept + c.swapBefore)
                swapped = SwapForLink(swept + "sub", victim);
        });
        // Without a swap this case would prove nothing, so it must have happened.
        EXPECT_TRUE(swapped) << c.name;
        for (const char* name : {"a.tmp", "b.tmp"})
            EXPECT_TRUE(Exists(victim + name)) << c.name << ": " << name;
        // No row may report anything under sub: the victim's files must neither be deleted nor be
        // claimed as deleted.
        for (const auto& row : rows)
            EXPECT_EQ(std::string::npos, row.first.find("\\sub\\")) << c.name << ": " << row.first;
    }
}

// A cache entry of its own, with or without a local file.
bool AddCacheEntry(const std::string& url, bool withFile, std::string* localFile)
{
    // Zero FILETIMEs are passed for both expiry and last-modified time.
    FILETIME never = {};
    if (!withFile) {
        localFile->clear();
        // Without a local file, the entry is committed with no file name and localFile is left
        // empty.
        return CommitUrlCacheEntryA(url.c_str(), nullptr, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                    nullptr) != FALSE;
    }
    char file[MAX_PATH] = {};
    // CreateUrlCacheEntryA fills in a file name inside the cache; the file is written before the
    // commit so that the entry refers to real content.
    if (!CreateUrlCacheEntryA(url.c_str(), 0, "txt", file, 0) || !WriteTestFile(file, "cached"))
        return false;
    *localFile = file;
    return CommitUrlCacheEntryA(url.c_str(), file, never, never, NORMAL_CACHE_ENTRY, nullptr, 0, nullptr,
                                nullptr) != FALSE;
}

// A query with no buffer and a size of 0 fails with ERROR_INSUFFICIENT_BUFFER only when the entry
// exists; any other error counts as absent.
bool InCache(const std::string& url)
{
    DWORD size = 0;
    GetUrlCacheEntryInfoA(url.c_str(), nullptr, &size);
    return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

TEST(ClearBrowserCache, ListsEachEntryByItsFileOrUrl)
{
    const std::string withFile = "http://plugwarden.test/cleanup/page.txt";
    const std::string withoutFile = "http://plugwarden.test/cleanup/nofile";
    const std::string held = "http://plugwarden.test/cleanup/held.txt";
    std::string localFile, noFile, heldFile;
    ASSERT_TRUE(AddCacheEntry(withFile, true, &localFile));
    ASSERT_TRUE(AddCacheEntry(withoutFile, false, &noFile));
    ASSERT_TRUE(AddCacheEntry(held, true, &heldFile));
    // An entry whose file is in use cannot be deleted.
    std::vector<BYTE> info(8192);
    DWORD size = static_cast<DWORD>(info.size());
    // Retrieving the entry's file locks it until UnlockUrlCacheEntryFileA, so the clear cannot
    // delete this entry.
    ASSERT_TRUE(RetrieveUrlCacheEntryFileA(held.c_str(), reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(info.data()),
                                           &size, 0));

    Rows rows;
    ClearBrowserCache([&rows](const RepairRow& row) {
        rows.emplace_back(row.content, LoadResString(row.state));
    });
    // Unlocked and deleted afterwards, so the entry does not stay in the cache for later tests.
    UnlockUrlCacheEntryFileA(held.c_str(), 0);
    DeleteUrlCacheEntryA(held.c_str());

    // Other tests leave entries in the cache: only these three are looked at.
    const auto state = [&rows](const std::string& content) {
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.first == content; });
        return found == rows.end() ? std::string("(not listed)") : found->second;
    };
    // An entry with a file is reported by its local file name, and one without a file by its URL.
    EXPECT_EQ("IE cache Deleted", state(localFile));
    EXPECT_EQ("IE cache Deleted", state(withoutFile));
    EXPECT_EQ("Delete failed", state(heldFile));
    EXPECT_FALSE(InCache(withFile));
    EXPECT_FALSE(InCache(withoutFile));
}

// The whole run through the panel, on fixture folders.
class DiskCleanupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.Created());
        ASSERT_TRUE(CreateDirectoryA((m_temp / "cookies").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((m_temp / "recent").c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((m_temp / "temp").c_str(), nullptr));
        const std::string cookies = m_temp / "cookies";
        const std::string recent = m_temp / "recent";
        // REG_EXPAND_SZ data with its terminating zero, hence the length plus one.
        ASSERT_TRUE(m_cookies.Set(REG_EXPAND_SZ, cookies.c_str(), static_cast<DWORD>(cookies.size() + 1)));
        ASSERT_TRUE(m_recent.Set(REG_EXPAND_SZ, recent.c_str(), static_cast<DWORD>(recent.size() + 1)));
        // Both TMP and TEMP point at the fixture's temp folder, so whichever one is read leads
        // there.
        m_tmp.Set((m_temp / "temp\\").c_str());
        m_tempVariable.Set((m_temp / "temp\\").c_str());
    }

    // Members are destroyed in reverse order: the host goes first, then the registry and
    // environment guards, and the temporary folder is removed last.
    TempFolder m_temp;
    EnvironmentGuard m_tmp{"TMP"};
    EnvironmentGuard m_tempVariable{"TEMP"};
    // The shell writes the folders it resolves back into Shell Folders.
    RegistryValueGuard m_cookies{HKEY_CURRENT_USER, UserShellFolders, "Cookies"};
    RegistryValueGuard m_recent{HKEY_CURRENT_USER, UserShellFolders, "Recent"};
    RegistryValueGuard m_shownCookies{HKEY_CURRENT_USER, ShellFolders, "Cookies"};
    RegistryValueGuard m_shownRecent{HKEY_CURRENT_USER, ShellFolders, "Recent"};
    RepairPanelHost m_host;
};

TEST_F(DiskCleanupTest, CancelChangesNothing)
{
    ASSERT_TRUE(WriteTestFile(m_temp / "temp\\stays.tmp", "x"));
    MessageBoxAnswers answers(IDCANCEL);
    // Cancel on the question starts nothing.
    m_host.Click(IDC_REPAIR_CLEANUP);
    EXPECT_EQ(std::vector<std::string>{"Do you want to cleanup the system drive?\r\nPlease wait for a while!"},
              answers.Texts());
    // The buttons are enabled again, the file stays, and the panel is never brought forward.
    EXPECT_TRUE(m_host.ButtonsEnabled());
    EXPECT_TRUE(Exists(m_temp / "temp\\stays.tmp"));
    EXPECT_TRUE(m_host.BroughtForward().empty());
}

TEST_F(DiskCleanupTest, SweepsTheFoldersClearsTheCacheEmptiesTheBinAndComesForward)
{
    ASSERT_TRUE(WriteTestFile(m_temp / "cookies\\cookie.txt", "x"));
    ASSERT_TRUE(WriteTestFile(m_temp / "recent\\doc.lnk", "x"));
    // The read-only attribute must not stop the sweep from deleting the file.
    ASSERT_TRUE(WriteTestFile(m_temp / "temp\\setup.tmp", "x", FILE_ATTRIBUTE_READONLY));
    const std::string url = "http://plugwarden.test/cleanup/run";
    std::string noFile;
    ASSERT_TRUE(AddCacheEntry(url, false, &noFile));
    // Something in the recycle bin (the build folder's own).
    const std::string binned = m_temp / "binned.txt";
    ASSERT_TRUE(WriteTestFile(binned, "x"));
    // pFrom must end in two zero bytes; the appended '\0' and the string's own terminator supply
    // them.
    std::string from = binned + '\0';
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // FOF_ALLOWUNDO sends the file to the recycle bin instead of deleting it; the other flags keep
    // the operation from showing any dialog.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(0, SHFileOperationA(&operation));
    SHQUERYRBINFO bin = {sizeof bin, 0, 0};
    ASSERT_EQ(S_OK, SHQueryRecycleBinA(nullptr, &bin));
    ASSERT_GT(bin.i64NumItems, 0);

    MessageBoxAnswers answers(IDOK);
    m_host.Click(IDC_REPAIR_CLEANUP);
    // While the run is going, both repair buttons are disabled.
    EXPECT_FALSE(IsWindowEnabled(m_host.Panel().GetDlgItem(IDC_REPAIR_REGISTRY)));
    EXPECT_FALSE(IsWindowEnabled(m_host.Panel().GetDlgItem(IDC_REPAIR_CLEANUP)));
    // A second click during the run asks nothing more: the check below expects a single question.
    m_host.Click(IDC_REPAIR_CLEANUP);
    ASSERT_TRUE(m_host.WaitForRun());

    EXPECT_EQ(std::vector<std::string>{"Do you want to cleanup the system drive?\r\nPlease wait for a while!"},
              answers.Texts());
    const Rows rows = m_host.Rows();
    ASSERT_GE(rows.size(), 4u);
    // Cookies, recent documents, then the temporary folder, then the cache.
    const Rows files = {{m_temp / "cookies\\cookie.txt", "Deleted"},
                        {m_temp / "recent\\doc.lnk", "Deleted"},
                        {m_temp / "temp\\setup.tmp", "Deleted"}};
    // The first three rows are the swept files, in the order cookies, recent documents, temp.
    EXPECT_EQ(files, Rows(rows.begin(), rows.begin() + 3));
    // The cache entry has no local file, so it is reported by its URL somewhere after the swept
    // files.
    EXPECT_NE(rows.end(), std::find(rows.begin() + 3, rows.end(), std::make_pair(url, std::string("IE cache Deleted"))));
    // The swept folders themselves remain.
    for (const char* folder : {"cookies", "recent", "temp"})
        EXPECT_TRUE(Exists(m_temp / folder)) << folder;
    EXPECT_EQ(S_OK, SHQueryRecycleBinA(nullptr, &bin));
    // The recycle bin was emptied, including the item put there above.
    EXPECT_EQ(0, bin.i64NumItems);
    // After the run the host was asked once to bring forward the panel with RepairPanelNumber.
    EXPECT_EQ(std::vector<WPARAM>{RepairPanelNumber}, m_host.BroughtForward());
}

} // namespace
