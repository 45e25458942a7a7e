// Immunity against temporary folders standing in for drive roots and a scratch
// registry key standing in for the policy key.
#include "panels/usb/Immunity.h"

#include "drives/DriveDiscovery.h"
#include "support/MessageBoxAnswers.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exact texts compared with the ReadMe file the immunity code writes and with the message boxes it
// shows.
const char ReadMeText[] = "The directory created by Thumbfort should be deleted by itself";
const char ImmuneText[] = "Your computer and USB storage are immune from virus";
const char NotImmuneText[] = "Your computer and USB storage device are not immune away from virus!";
const char RegistryErrorText[] = "Plugwarden failed in accessing the registry.\r\n"
                                 "Please check if the current user has right to access the registry.";
// The scratch key under HKEY_CURRENT_USER that PolicyKey creates and deletes.
const char ScratchKey[] = "Software\\PlugwardenTest\\Immunity";

std::string VirusWarning(const std::string& root)
{
    return "There may be virus on the root directory: " + root +
           " \r\nPlease use Antivirus software to scan your computer!";
}

// The name the file system gives a folder made through "\morvane..\" (Windows
// keeps both dots, Wine one): what the guard folder must be called.
std::string GuardFolderOnDisk()
{
    // The probe makes folder x, makes the guard through the trailing-dots path, then finds the
    // stored name with a wildcard. If nothing was made, it returns a placeholder that matches no
    // real entry, so any comparison against it fails.
    TempFolder probe;
    CreateDirectoryA((probe.Path() + "x").c_str(), nullptr);
    CreateDirectoryA((probe.Path() + "x\\morvane..\\").c_str(), nullptr);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((probe.Path() + "x\\morvane*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return "(guard folder could not be made)";
    FindClose(find);
    // Removed through the same trailing-backslash form it was made with, before the probe's
    // temporary folder is cleaned up.
    RemoveDirectoryA((probe.Path() + "x\\morvane..\\").c_str());
    return data.cFileName;
}

// One line per entry below `folder`: relative path, d or f, the hidden,
// read-only and system flags, and a file's content. Sorted, so that two trees
// compare as vectors.
void DescribeInto(const std::string& folder, const std::string& prefix, std::vector<std::string>* lines)
{
    WIN32_FIND_DATAA data;
    // folder must end with a backslash, because "*" is appended directly. A missing folder adds no
    // lines.
    HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = data.cFileName;
        // The search also returns the "." and ".." entries, which are skipped.
        if (name == "." || name == "..")
            continue;
        const DWORD attributes = data.dwFileAttributes;
        const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        std::string line = prefix + name + (isFolder ? " d" : " f");
        if (attributes & FILE_ATTRIBUTE_HIDDEN)
            line += " H";
        if (attributes & FILE_ATTRIBUTE_READONLY)
            line += " R";
        if (attributes & FILE_ATTRIBUTE_SYSTEM)
            line += " S";
        // The folder line is pushed before the lines for its contents. The final order comes from
        // the sort in Describe, not from this walk.
        if (isFolder) {
            lines->push_back(line);
            // The guard folder's name is not one the platform can open as
            // is; only the path with the trailing backslash reaches it.
            DescribeInto(folder + name + "\\", prefix + name + "\\", lines);
        } else {
            // content starts empty, so the line always ends in "=" followed by whatever was read.
            std::string content;
            ReadTestFile(folder + name, &content);
            // Example: a hidden, read-only, system file data.txt holding "keep" gives "data.txt f
            // H R S =keep".
            lines->push_back(line + " =" + content);
        }
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

std::vector<std::string> Describe(const std::string& root)
{
    std::vector<std::string> lines;
    DescribeInto(root, "", &lines);
    // Sorted because the order in which the find API returns entries is not something the tests
    // rely on.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Formats a tree for a failure message, one bracketed entry per line.
std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "  [" + line + "]\n";
    return text;
}

// What a root holds after immunity, plus `more`; "{guard}" stands for the
// guard folder's name on disk.
std::vector<std::string> Expected(std::vector<std::string> lines)
{
    // Static, so the probe runs once per process, on first use.
    static const std::string guard = GuardFolderOnDisk();
    for (std::string& line : lines) {
        const size_t at = line.find("{guard}");
        if (at != std::string::npos)
            line.replace(at, 7, guard);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What ImmunizeDrive leaves on an empty root: a hidden AUTORUN.INF folder holding the guard folder
// and a ReadMe file with ReadMeText.
const std::vector<std::string> Immunised = {
    "AUTORUN.INF d H",
    "AUTORUN.INF\\{guard} d",
    std::string("AUTORUN.INF\\ReadMe.txt f =") + ReadMeText,
};

// Only appends; Expected does the sorting at comparison time.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// An entry put on the root before the operation runs.
struct Entry {
    // Relative to the root. Content is used only for files, and attributes are applied after the
    // entry is made.
    const char* path;
    bool folder;
    const char* content;
    DWORD attributes;
};

// A failing ASSERT_TRUE here returns only from Make, not from the test, so RunDriveCase still goes
// on to run the operation.
void Make(const std::string& root, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries) {
        const std::string path = root + entry.path;
        if (entry.folder) {
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path;
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), entry.attributes)) << path;
        } else {
            ASSERT_TRUE(WriteTestFile(path, entry.content, entry.attributes)) << path;
        }
    }
}

struct DriveCase {
    const char* name;
    // When set, ImmunizeDrive runs once before the entries are made.
    bool immunisedBefore;   // ImmunizeDrive ran once before the entries were made
    std::vector<Entry> entries;
    std::vector<std::string> after;
    bool warns;             // the autorun warning naming the root, with the alarm
};

// Lets googletest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const DriveCase& row, std::ostream* out)
{
    *out << row.name;
}

// Order matters. The preliminary immunisation and the entries come first. The alarm count is then
// reset, and the message recorder is only created afterwards, so only the operation's own alarm
// and boxes are counted.
void RunDriveCase(const DriveCase& row, void (*operation)(const std::string&, const std::function<void()>&))
{
    TempFolder root;
    int alarms = 0;
    const std::function<void()> alarm = [&alarms] { ++alarms; };
    if (row.immunisedBefore)
        ImmunizeDrive(root.Path(), alarm);
    Make(root.Path(), row.entries);
    alarms = 0;

    MessageBoxAnswers messages;
    operation(root.Path(), alarm);

    const std::vector<std::string> after = Describe(root.Path());
    EXPECT_EQ(Expected(row.after), after) << "root holds:\n" << Join(after);
    const std::vector<std::string> warnings =
        row.warns ? std::vector<std::string>{VirusWarning(root.Path())} : std::vector<std::string>{};
    EXPECT_EQ(warnings, messages.Texts());
    // Types masks each box's style with MB_TYPEMASK, so this checks that every warning is a plain
    // MB_OK box.
    EXPECT_EQ(std::vector<UINT>(warnings.size(), MB_OK), messages.Types(MB_TYPEMASK));
    // Exactly one alarm goes with the warning, and there is none without it.
    EXPECT_EQ(row.warns ? 1 : 0, alarms);
}

// Gives each parameterised case its own name in the test output, so names must be unique
// identifiers.
std::string CaseName(const testing::TestParamInfo<DriveCase>& row)
{
    return row.param.name;
}

// The read-only, hidden and system attributes together.
constexpr DWORD Rhs = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

class ImmunizeDriveTest : public testing::TestWithParam<DriveCase> {};

TEST_P(ImmunizeDriveTest, LeavesTheRootAsExpected)
{
    RunDriveCase(GetParam(), ImmunizeDrive);
}

// Traced: "AutorunFileDeleted" replaces an autorun.inf file with the immunity folder and warns
// once. "ForeignFolderUntouched" leaves an existing autorun.inf folder as it is and adds nothing.
// "OtherFilesStay" shows that a folder named AUTORUN without the extension is left alone.
INSTANTIATE_TEST_SUITE_P(Cases, ImmunizeDriveTest, testing::Values(
    DriveCase{"EmptyRoot", false, {}, Immunised, false},
    DriveCase{"OtherFilesStay", false, {{"data.txt", false, "keep", Rhs}, {"AUTORUN", true, "", 0}},
              With(Immunised, {"data.txt f H R S =keep", "AUTORUN d"}), false},
    DriveCase{"AutorunFileDeleted", false, {{"autorun.inf", false, "[autorun]", FILE_ATTRIBUTE_NORMAL}},
              Immunised, true},
    DriveCase{"ProtectedAutorunFileInMixedCase", false, {{"AutoRun.Inf", false, "[autorun]", Rhs}},
              Immunised, true},
    DriveCase{"ForeignFolderUntouched", false, {{"autorun.inf", true, "", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}},
              {"autorun.inf d H S"}, false},
    DriveCase{"ForeignFolderWithContentUntouched", false,
              {{"AUTORUN.INF", true, "", FILE_ATTRIBUTE_NORMAL}, {"AUTORUN.INF\\ReadMe.txt", false, "mine", 0}},
              {"AUTORUN.INF d", "AUTORUN.INF\\ReadMe.txt f =mine"}, false},
    DriveCase{"SecondRunChangesNothing", true, {}, Immunised, false}),
    CaseName);

class CancelDriveImmunityTest : public testing::TestWithParam<DriveCase> {};

TEST_P(CancelDriveImmunityTest, LeavesTheRootAsExpected)
{
    RunDriveCase(GetParam(), CancelDriveImmunity);
}

// Traced: cancelling an immunised root clears it completely. With a further file inside, the
// folder stays but is no longer hidden, and its guard and ReadMe are gone. An autorun file is
// deleted with a warning and nothing is made. A folder without a guard is removed even when its
// ReadMe is protected.
INSTANTIATE_TEST_SUITE_P(Cases, CancelDriveImmunityTest, testing::Values(
    DriveCase{"ImmunisedRootCleared", true, {}, {}, false},
    DriveCase{"NeverImmunisedUnchanged", false, {{"data.txt", false, "keep", FILE_ATTRIBUTE_HIDDEN}},
              {"data.txt f H =keep"}, false},
    DriveCase{"FurtherFileKeepsFolderVisible", true, {{"AUTORUN.INF\\notes.txt", false, "n", 0}},
              {"AUTORUN.INF d", "AUTORUN.INF\\notes.txt f =n"}, false},
    DriveCase{"AutorunFileDeletedNothingMade", false, {{"Autorun.INF", false, "[autorun]", Rhs}}, {}, true},
    DriveCase{"EmptyForeignFolderRemoved", false, {{"AUTORUN.INF", true, "", Rhs}}, {}, false},
    DriveCase{"ForeignProtectedReadMeRemoved", false,
              {{"AUTORUN.INF", true, "", FILE_ATTRIBUTE_HIDDEN}, {"AUTORUN.INF\\ReadMe.txt", false, "mine", Rhs}},
              {}, false},
    DriveCase{"ForeignReadMeRemovedFurtherFileStays", false,
              {{"AUTORUN.INF", true, "", FILE_ATTRIBUTE_HIDDEN},
               {"AUTORUN.INF\\ReadMe.txt", false, "mine", 0},
               {"AUTORUN.INF\\notes.txt", false, "n", 0}},
              {"AUTORUN.INF d", "AUTORUN.INF\\notes.txt f =n"}, false}),
    CaseName);

// Only the guard folder, reached through its trailing-backslash path, is checked to still be there
// after the plain RemoveDirectoryA fails.
TEST(ImmunityFolder, GuardKeepsItFromPlainRemoval)
{
    TempFolder root;
    ImmunizeDrive(root.Path(), nullptr);
    const std::string folder = root.Path() + "AUTORUN.INF";
    EXPECT_FALSE(RemoveDirectoryA(folder.c_str()));
    const DWORD guard = GetFileAttributesA((folder + "\\morvane..\\").c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, guard);
    EXPECT_NE(0u, guard & FILE_ATTRIBUTE_DIRECTORY) << std::hex << guard;
}

// A root whose AUTORUN.INF is a link to a folder of the user's (made from the
// Linux side by the test's fixture): neither acquiring nor cancelling enters
// it, deletes through it or removes the folder it leads to.
TEST(ImmunityFolder, LinkIsNeverEnteredNorRemoved)
{
    // The variable is set by the test's fixture, and the test stops if it is absent. tree must end
    // with a backslash, because "root\\" is appended.
    const char* tree = std::getenv("PLUGWARDEN_IMMUNITY_LINK_TREE");
    ASSERT_NE(nullptr, tree) << "the link tree fixture sets PLUGWARDEN_IMMUNITY_LINK_TREE";
    const std::string root = std::string(tree) + "root\\";
    const std::string link = root + "AUTORUN.INF";
    const std::string readMe = std::string(tree) + "user\\ReadMe.txt";
    const DWORD linkBits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // Both bits set confirms the entry is a directory link before either operation runs.
    ASSERT_EQ(linkBits, GetFileAttributesA(link.c_str()) & linkBits);
    using Operation = void (*)(const std::string&, const std::function<void()>&);
    const struct {
        const char* name;
        Operation operation;
    } operations[] = {{"cancel", CancelDriveImmunity}, {"acquire", ImmunizeDrive}};
    // Cancel runs first, then acquire, on the same root. Each must show no box, leave the ReadMe
    // behind the link holding "mine", and keep the link a link. Masking with FILE_ATTRIBUTE_HIDDEN
    // as well checks that neither operation hid it.
    for (const auto& op : operations) {
        MessageBoxAnswers messages;
        op.operation(root, nullptr);
        EXPECT_TRUE(messages.Texts().empty()) << op.name;
        std::string content;
        EXPECT_TRUE(ReadTestFile(readMe, &content)) << op.name;
        EXPECT_EQ("mine", content) << op.name;
        EXPECT_EQ(linkBits, GetFileAttributesA(link.c_str()) & (linkBits | FILE_ATTRIBUTE_HIDDEN)) << op.name;
    }
}

// The root does not exist. Neither operation may create it or show a box.
TEST(ImmunityFolder, MissingRootGetsNothingAndNoMessage)
{
    TempFolder parent;
    const std::string root = parent.Path() + "no medium\\";
    MessageBoxAnswers messages;
    ImmunizeDrive(root, nullptr);
    CancelDriveImmunity(root, nullptr);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(root.c_str()));
    // The streamed front() is evaluated only when the expectation fails, which is when the vector
    // is not empty.
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
}

// Drive types by letter, '0' to '6' (the DRIVE_* values); '-' for no drive.
class TableDrives final : public DrivePlatform {
public:
    // Bit n of mask stands for drive letter 'A' + n, and types[n] holds that letter's type as a
    // digit.
    TableDrives(DWORD mask, const char* types) : m_mask(mask), m_types(types) {}
    // mutable, so the const DriveType can record each root it was asked about.
    mutable std::vector<std::string> asked;

    DWORD LogicalDrives() const override { return m_mask; }
    UINT DriveType(const char* root) const override
    {
        asked.push_back(root);
        const int index = root[0] - 'A';
        // Only roots of the form "X:" get an answer. Anything else reads as DRIVE_NO_ROOT_DIR, and
        // the asked list shows that the code passes "C:" rather than "C:\\".
        if (std::strlen(root) != 2 || root[1] != ':' || index < 0 || index >= 26 || m_types[index] == '-')
            return DRIVE_NO_ROOT_DIR;
        // Example: '3' becomes 3, which is DRIVE_FIXED.
        return static_cast<UINT>(m_types[index] - '0');
    }
    // The other platform calls report failure or do nothing, so only the mask and the type table
    // decide the result.
    bool PlatformId(DWORD*) const override { return false; }
    HANDLE OpenVolume(const char*) const override { return INVALID_HANDLE_VALUE; }
    bool QueryStorage(HANDLE, BYTE*) const override { return false; }
    void CloseVolume(HANDLE) const override {}

private:
    DWORD m_mask;
    const char* m_types;
};

struct WalkCase {
    const char* name;
    DWORD mask;
    const char* types; // 26 letters
    std::vector<std::string> roots;
    std::vector<std::string> asked;
};

TEST(ImmunityDriveRoots, TreatsRemovableAndFixedDrivesOnly)
{
    // EveryType: mask 0x1FF covers A to I, so all nine letters are asked. A, B and E have type 2
    // (removable) and C has type 3 (fixed), so those four are kept, while D=5, F=4, G=6, H=1 and
    // I=0 are dropped. 0xFC000000 sets bits 26 to 31, which lie beyond Z at bit 25, so only D is
    // asked.
    const WalkCase cases[] = {
        {"NoDrives", 0, "--------------------------", {}, {}},
        {"EveryType", 0x1FF, "223524610-----------------", {"A:\\", "B:\\", "C:\\", "E:\\"},
         {"A:", "B:", "C:", "D:", "E:", "F:", "G:", "H:", "I:"}},
        {"AbsentLettersNotAsked", (1u << 2) | (1u << 25), "33333333333333333333333333", {"C:\\", "Z:\\"},
         {"C:", "Z:"}},
        {"BitsAboveZIgnored", 0xFC000000u | (1u << 3), "33333333333333333333333333", {"D:\\"}, {"D:"}},
    };
    for (const WalkCase& row : cases) {
        SCOPED_TRACE(row.name);
        const TableDrives drives(row.mask, row.types);
        EXPECT_EQ(row.roots, ImmunityDriveRoots(drives));
        EXPECT_EQ(row.asked, drives.asked);
    }
}

TEST(ImmunityDriveRoots, ComputerScopeIsTheRealPolicyAndDrives)
{
    // Reads the real scope, so the last check holds only on a machine that has a C: drive of a
    // kept type.
    const ImmunityScope scope = ComputerImmunityScope();
    EXPECT_EQ(HKEY_CURRENT_USER, scope.policyRoot);
    EXPECT_EQ("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer", scope.policyKey);
    EXPECT_STREQ("NoDriveTypeAutoRun", AutorunPolicyValue);
    EXPECT_TRUE(static_cast<bool>(scope.alarm));
    // The fixed system drive is immunised like a USB drive.
    EXPECT_NE(scope.roots.end(), std::find(scope.roots.begin(), scope.roots.end(), "C:\\")) << scope.roots.size();
}

// A scratch policy key of its own, deleted with its parent when that is empty.
class PolicyKey {
public:
    // created records whether the scratch key was made, and each test asserts on it before relying
    // on the key.
    PolicyKey()
    {
        HKEY key = nullptr;
        created = RegCreateKeyExA(HKEY_CURRENT_USER, ScratchKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr) == ERROR_SUCCESS;
        if (created)
            RegCloseKey(key);
    }
    ~PolicyKey()
    {
        // RegDeleteKeyA fails while a key still has subkeys, so the parent is removed only when
        // nothing else is left under it.
        RegDeleteTreeA(HKEY_CURRENT_USER, ScratchKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, ScratchKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\PlugwardenTest");
    }
    PolicyKey(const PolicyKey&) = delete;
    PolicyKey& operator=(const PolicyKey&) = delete;

    // Writes the autorun policy value name inside the scratch key.
    bool Set(DWORD type, const void* data, DWORD length) const
    {
        return RegSetKeyValueA(HKEY_CURRENT_USER, ScratchKey, AutorunPolicyValue, type, data, length) ==
               ERROR_SUCCESS;
    }
    // The value as type, length and (for four bytes) number.
    std::string Value() const
    {
        // A value longer than 16 bytes does not fit, so the read fails and the value shows as
        // "none". RRF_NOEXPAND leaves expandable strings as stored.
        BYTE data[16] = {};
        DWORD type = 0;
        DWORD length = sizeof data;
        if (RegGetValueA(HKEY_CURRENT_USER, ScratchKey, AutorunPolicyValue, RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                         &length) != ERROR_SUCCESS)
            return "none";
        DWORD number = 0;
        // The first four bytes are shown as a number whatever the type. Example: a REG_DWORD 0x9F
        // gives "type 4 length 4 value 0x9F".
        std::memcpy(&number, data, sizeof number);
        char text[64];
        std::snprintf(text, sizeof text, "type %lu length %lu value 0x%lX", type, length, number);
        return text;
    }

    bool created = false;
};

// Checks only under HKEY_CURRENT_USER.
bool KeyExists(const std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Each value before Text is used as an index into the numbers table in the policy test, so Text
// must stay last and is never used as an index.
enum class Prior { None, Off, On, Repaired, Text };

struct PolicyCase {
    const char* name;
    void (*operation)(HKEY, const std::string&);
    Prior prior;
    const char* after;
};

TEST(AutorunPolicy, WritesTheDwordWhateverWasThere)
{
    const PolicyCase cases[] = {
        {"DisableOverNothing", DisableUsbAutorun, Prior::None, "type 4 length 4 value 0x9F"},
        {"DisableOverOn", DisableUsbAutorun, Prior::On, "type 4 length 4 value 0x9F"},
        {"DisableOverText", DisableUsbAutorun, Prior::Text, "type 4 length 4 value 0x9F"},
        {"EnableOverNothing", EnableUsbAutorun, Prior::None, "type 4 length 4 value 0x91"},
        {"EnableOverOff", EnableUsbAutorun, Prior::Off, "type 4 length 4 value 0x91"},
        {"EnableOverRepaired", EnableUsbAutorun, Prior::Repaired, "type 4 length 4 value 0x91"},
    };
    for (const PolicyCase& row : cases) {
        SCOPED_TRACE(row.name);
        PolicyKey key;
        ASSERT_TRUE(key.created);
        // None maps to the unused 0, Off to 0x9F, On to 0x91 and Repaired to 0x95.
        const DWORD numbers[] = {0, 0x9F, 0x91, 0x95};
        if (row.prior == Prior::Text) {
            // 5 bytes is "0x91" plus its terminating zero.
            ASSERT_TRUE(key.Set(REG_SZ, "0x91", 5));
        } else if (row.prior != Prior::None) {
            ASSERT_TRUE(key.Set(REG_DWORD, &numbers[static_cast<int>(row.prior)], sizeof(DWORD)));
        }
        MessageBoxAnswers messages;
        row.operation(HKEY_CURRENT_USER, ScratchKey);
        // Every case ends as a 4-byte REG_DWORD, even when a string was there before.
        EXPECT_EQ(row.after, key.Value());
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    }
}

// A fresh profile has no policy key: it is made and written, without the
// access message.
TEST(AutorunPolicy, MissingKeyIsCreatedAndWritten)
{
    // A subkey that does not exist under the scratch key, which PolicyKey creates in each
    // iteration.
    const std::string missing = std::string(ScratchKey) + "\\Missing";
    using Operation = void (*)(HKEY, const std::string&);
    for (Operation operation : {Operation(DisableUsbAutorun), Operation(EnableUsbAutorun)}) {
        PolicyKey key;
        MessageBoxAnswers messages;
        operation(HKEY_CURRENT_USER, missing);
        EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
        EXPECT_TRUE(KeyExists(missing));
        // Removed so that the next operation also starts without it.
        RegDeleteKeyA(HKEY_CURRENT_USER, missing.c_str());
    }
}

// A machine policy goes where the 64-bit shell reads it, whichever build writes it.
TEST(AutorunPolicy, AMachinePolicyIsWrittenInTheViewTheShellReads)
{
    const char machineKey[] = "Software\\PlugwardenTest\\MachinePolicy";
    // Reads the value through one registry view and reports "no key", "no value" or the number in
    // decimal.
    const auto value = [&machineKey](REGSAM view) {
        DWORD number = 0;
        DWORD length = sizeof number;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, machineKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
            return std::string("no key");
        const LONG read = RegQueryValueExA(key, AutorunPolicyValue, nullptr, nullptr,
                                           reinterpret_cast<BYTE*>(&number), &length);
        RegCloseKey(key);
        return read == ERROR_SUCCESS ? std::to_string(number) : std::string("no value");
    };
    const auto remove = [&machineKey]() {
        // Clears both views, each child key before its parent.
        for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, machineKey, view, 0);
            RegDeleteKeyExA(HKEY_LOCAL_MACHINE, "Software\\PlugwardenTest", view, 0);
        }
    };
    remove();
    MessageBoxAnswers messages;
    DisableUsbAutorun(HKEY_LOCAL_MACHINE, machineKey);
    EXPECT_TRUE(messages.Texts().empty()) << messages.Texts().front();
    // The value is present in the 64-bit view, while the 32-bit view has no key, so the write was
    // not redirected.
    EXPECT_EQ(std::to_string(0x9F), value(KEY_WOW64_64KEY));
    EXPECT_EQ("no key", value(KEY_WOW64_32KEY));
    remove();
}

// The performance-data root opens with full access but takes no values: a
// key whose write fails.
TEST(AutorunPolicy, FailedWriteIsReported)
{
    // Checks the premise first: the key opens, but writing a value to it fails.
    HKEY probe = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_PERFORMANCE_DATA, "", 0, KEY_ALL_ACCESS, &probe));
    const DWORD value = 0;
    const LONG probeWrite = RegSetValueExA(probe, AutorunPolicyValue, 0, REG_DWORD,
                                           reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(probe);
    ASSERT_NE(ERROR_SUCCESS, probeWrite) << "the platform now takes values there; pick another failing key";

    MessageBoxAnswers messages;
    // Exactly one MB_OK box with the registry error is expected.
    DisableUsbAutorun(HKEY_PERFORMANCE_DATA, "");
    EXPECT_EQ(std::vector<std::string>{RegistryErrorText}, messages.Texts());
    EXPECT_EQ(std::vector<UINT>{MB_OK}, messages.Types(MB_TYPEMASK));
}

struct WholeCase {
    const char* name;
    bool acquire;
    bool keyExists;
    // When set, both roots are immunised before the operation runs.
    bool immunisedBefore;   // both roots
    bool autorunOnSecond;   // an autorun file on the second root
    std::vector<std::string> rootsAfter;
    const char* policyAfter;
};

TEST(AcquireAndCancel, TreatEveryRootThenThePolicyThenTellTheUser)
{
    const WholeCase cases[] = {
        {"Acquire", true, true, false, false, Immunised, "type 4 length 4 value 0x9F"},
        {"AcquireWithAutorunFile", true, true, false, true, Immunised, "type 4 length 4 value 0x9F"},
        {"AcquireWithoutPolicyKey", true, false, false, false, Immunised, "none"}, // made under Missing
        {"Cancel", false, true, true, false, {}, "type 4 length 4 value 0x91"},
        {"CancelWithAutorunFile", false, true, false, true, {}, "type 4 length 4 value 0x91"},
        {"CancelWithoutPolicyKey", false, false, true, false, {}, "none"},
    };
    for (const WholeCase& row : cases) {
        SCOPED_TRACE(row.name);
        TempFolder first;
        TempFolder second;
        PolicyKey key;
        ImmunityScope scope;
        scope.roots = {first.Path(), second.Path()};
        scope.policyRoot = HKEY_CURRENT_USER;
        // When keyExists is false, the scope points at a Missing subkey. The policy is then
        // written there, so the scratch key's own value stays "none".
        scope.policyKey = row.keyExists ? ScratchKey : std::string(ScratchKey) + "\\Missing";
        int alarms = 0;
        scope.alarm = [&alarms] { ++alarms; };
        if (row.immunisedBefore) {
            ImmunizeDrive(first.Path(), nullptr);
            ImmunizeDrive(second.Path(), nullptr);
        }
        // The autorun file goes only on the second root, so its warning names that root.
        if (row.autorunOnSecond) {
            ASSERT_TRUE(WriteTestFile(second / "autorun.inf", "[autorun]", Rhs));
        }

        MessageBoxAnswers messages;
        (row.acquire ? static_cast<void (*)(const ImmunityScope&)>(AcquireImmunity)
                     : static_cast<void (*)(const ImmunityScope&)>(CancelImmunity))(scope);

        std::vector<std::string> expected;
        // The warning for a root comes before the closing message, because roots are handled
        // before the user is told the result.
        if (row.autorunOnSecond)
            expected.push_back(VirusWarning(second.Path()));
        expected.push_back(row.acquire ? ImmuneText : NotImmuneText);
        EXPECT_EQ(expected, messages.Texts());
        EXPECT_EQ(std::vector<UINT>(expected.size(), MB_OK), messages.Types(MB_TYPEMASK));
        EXPECT_EQ(row.autorunOnSecond ? 1 : 0, alarms);
        EXPECT_EQ(Expected(row.rootsAfter), Describe(first.Path())) << Join(Describe(first.Path()));
        EXPECT_EQ(Expected(row.rootsAfter), Describe(second.Path())) << Join(Describe(second.Path()));
        EXPECT_EQ(row.policyAfter, key.Value());
        // Missing exists afterwards exactly when the scope pointed at it.
        EXPECT_EQ(!row.keyExists, KeyExists(std::string(ScratchKey) + "\\Missing"));
        // Removed so that each row starts without it.
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(ScratchKey) + "\\Missing").c_str());
    }
}

} // namespace
