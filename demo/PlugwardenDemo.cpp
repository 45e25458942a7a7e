// The demo run: the real Plugwarden.exe started for the first time, a USB
// stick with a typical infection plugged in, its threats deleted into the
// quarantine, and a picture of each step. It drives the program from outside
// as a user would, with the end-to-end tests' driver, and needs no display of
// its own and no input.
//
//   plugwarden_demo PLUGWARDEN_EXE PICTURE_FOLDER DRIVE_LETTER
//
// The drive must be an empty removable drive of the prefix. Each picture is
// announced on its own line, "picture NAME" for PICTURE_FOLDER\NAME.bmp, as
// soon as it is saved. Exit code 0 when every step showed what it should, 1
// otherwise, with the reason on standard error.
#include "ProgramDriver.h"
#include "Sticks.h"
#include "panels/usb/ShieldPanelRes.h"
#include "quarantine/QuarantinePanelRes.h"
#include "shell/ShellRes.h"
#include "support/Files.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char AskDeleteAll[] = "Do you want to delete all?";
const char PleaseWait[] = "Please wait for a while";
const char AskShowHidden[] =
    "Shortcuts on this drive were hiding your files. Do you want to show the hidden files again?";
const char PleaseReplug[] = "Please remove your USB disk and plug it into the computer again";

class Demo {
public:
    Demo(const std::string& exe, const std::string& pictures, char drive)
        : m_exe(exe), m_pictures(pictures), m_drive(1, drive), m_root(m_drive + ":\\")
    {
    }

    bool Run()
    {
        return PlantStick() && Start() && PlugIn() && DeleteAll() && ShowQuarantine() && Quit();
    }

private:
    bool Fail(const std::string& why)
    {
        std::fprintf(stderr, "demo: %s\n", why.c_str());
        return false;
    }

    void Say(const std::string& what) { std::printf("demo: %s\n", what.c_str()); }

    bool Picture(const char* name, const char* what)
    {
        RestoreAndSettle(m_main);
        if (!CaptureWindow(m_main, m_pictures + "\\" + name + ".bmp"))
            return Fail(std::string("could not save the picture of ") + what);
        std::printf("picture %s %s\n", name, what);
        return true;
    }

    // An autorun.inf naming a hidden program, one more hidden program, and
    // the folders of the stick hidden behind shortcuts that run a script.
    bool PlantStick()
    {
        if (!WaitForDriveType(m_root.c_str(), DRIVE_REMOVABLE))
            return Fail(m_root + " is not a removable drive: type " + std::to_string(GetDriveTypeA(m_root.c_str())));
        std::string failure;
        std::map<std::string, std::string> userFiles;
        if (!PlantAutorunProgram(m_root, &failure) || !PlantShortcutWorm(m_root, &userFiles, &failure))
            return Fail(failure);
        if (!WriteTestFile(m_root + "update.exe", "MZ update", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
            return Fail("could not write " + m_root + "update.exe");
        for (const char* name : {"autorun.inf", "setup.exe", "update.exe", "x.vbe", "Photos.lnk", "Work.lnk"})
            m_planted.insert(m_root + name);
        Say("drive " + m_drive + ": holds an autorun.inf naming setup.exe, the hidden programs setup.exe and "
            "update.exe, the folders Photos and Work hidden behind shortcuts that run the hidden x.vbe, and a "
            "blank-named folder");
        return true;
    }

    // The first start asks whether USB autorun should be switched off; the
    // driver answers OK.
    bool Start()
    {
        // Every Windows installation has the policy key the answer writes to;
        // a fresh prefix does not.
        HKEY policies = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, PoliciesExplorerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &policies, nullptr) == ERROR_SUCCESS)
            RegCloseKey(policies);
        m_program.reset(new DrivenProgram(m_exe));
        std::vector<std::string> problems;
        m_main = StartAndWaitForMainWindow(*m_program, m_exe, &problems);
        for (const std::string& problem : problems)
            Fail(problem);
        if (m_main == nullptr || !problems.empty())
            return false;
        Say("Plugwarden started; the first-start question (switch off USB autorun?) answered with OK");
        return true;
    }

    bool PlugIn()
    {
        m_shield = PanelWith(m_main, IDC_SHIELD_LIST, WC_LISTVIEWA);
        if (m_shield == nullptr)
            return Fail("the main window has no shield panel");
        if (!SendDeviceArrival(m_main, m_drive))
            return Fail("the device arrival was not answered");
        std::vector<Row> rows;
        const bool listed = m_program->WaitUntil([&] {
            rows = ReadRows(*m_program, m_shield, IDC_SHIELD_LIST);
            return rows.size() >= m_planted.size();
        });
        std::set<std::string> threats;
        for (const Row& row : rows)
            threats.insert(row.threat);
        if (!listed || threats != m_planted || !AllIn(rows, "Risky"))
            return Fail("the shield did not list the planted files as Risky; " + Describe(rows));
        Say("device arrival sent; the shield lists " + Describe(rows));
        return Picture("demo-shield", "the shield with its findings");
    }

    // Delete all asks first, says to wait, offers to show the files the
    // shortcuts hid, and asks to plug the stick in again: every box gets OK.
    bool DeleteAll()
    {
        for (const char* box : {AskDeleteAll, PleaseWait, AskShowHidden, PleaseReplug})
            m_program->Answer(box, IDOK);
        const size_t before = m_program->Answered().size();
        PostMessageA(m_shield, WM_COMMAND, MAKEWPARAM(IDC_SHIELD_DELETE_ALL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(m_shield, IDC_SHIELD_DELETE_ALL)));
        if (!m_program->WaitUntil([&] { return m_program->Answered().size() >= before + 4; }))
            return Fail("Delete all did not ask its four questions; answered:" + m_program->AnsweredList());
        std::vector<Row> rows = ReadRows(*m_program, m_shield, IDC_SHIELD_LIST);
        if (rows.size() != m_planted.size() || !AllIn(rows, "Deleted"))
            return Fail("Delete all did not delete every threat; " + Describe(rows));
        for (const std::string& path : m_planted)
            if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
                return Fail(path + " is still on the drive");
        Say("Delete all: every box answered with OK; the threats are in the quarantine, the hidden folders shown "
            "again");
        return Picture("demo-deleted", "the shield after Delete all");
    }

    bool ShowQuarantine()
    {
        DWORD_PTR result = 0;
        SendMessageTimeoutA(m_main, WM_COMMAND, MAKEWPARAM(IDC_TAB_QUARANTINE, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(m_main, IDC_TAB_QUARANTINE)), SMTO_NORMAL,
                            StepTimeoutMs, &result);
        HWND quarantine = PanelWith(m_main, IDC_QUARANTINE_LIST, WC_LISTVIEWA);
        if (quarantine == nullptr || !m_program->WaitUntil([&] { return IsWindowVisible(quarantine) != FALSE; }))
            return Fail("the quarantine tab did not show the quarantine panel");
        SendMessageTimeoutA(quarantine, WM_COMMAND, MAKEWPARAM(IDC_QUARANTINE_REFRESH, BN_CLICKED),
                            reinterpret_cast<LPARAM>(GetDlgItem(quarantine, IDC_QUARANTINE_REFRESH)),
                            SMTO_ABORTIFHUNG, StepTimeoutMs, &result);
        std::vector<Row> entries;
        std::set<std::string> origins;
        const bool listed = m_program->WaitUntil([&] {
            entries = ReadRows(*m_program, quarantine, IDC_QUARANTINE_LIST);
            origins.clear();
            for (const Row& entry : entries)
                origins.insert(entry.threat);
            return origins == m_planted;
        });
        if (!listed)
            return Fail("the quarantine panel does not list the deleted threats; " + Describe(entries));
        Say("the quarantine panel lists " + Describe(entries));
        return Picture("demo-quarantine", "the quarantine panel");
    }

    bool Quit()
    {
        PostMessageA(m_main, WM_COMMAND, MAKEWPARAM(ID_TRAY_QUIT, 0), 0);
        if (!m_program->WaitForExit(StepTimeoutMs))
            return Fail("Quit did not end the program");
        if (!m_program->Unexpected().empty()) {
            for (const std::string& box : m_program->Unexpected())
                Fail("unexpected message box " + box);
            return false;
        }
        Say("Quit: the program ended");
        return true;
    }

    static bool AllIn(const std::vector<Row>& rows, const char* state)
    {
        for (const Row& row : rows)
            if (row.state != state)
                return false;
        return !rows.empty();
    }

    std::string m_exe;
    std::string m_pictures;
    std::string m_drive;
    std::string m_root;
    std::set<std::string> m_planted;
    ProcessWatcherKeptAway m_watchAway;
    std::unique_ptr<DrivenProgram> m_program;
    HWND m_main = nullptr;
    HWND m_shield = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    // Lines reach the script that announces the pictures as they come.
    setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 4 || argv[3][0] < 'D' || argv[3][0] > 'Z' || argv[3][1] != '\0') {
        std::fprintf(stderr, "usage: plugwarden_demo PLUGWARDEN_EXE PICTURE_FOLDER DRIVE_LETTER\n");
        return 2;
    }
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    Demo demo(argv[1], argv[2], argv[3][0]);
    return demo.Run() ? 0 : 1;
}
