#include "../panels/HostileNames.h"
#include "framework/Strings.h"
#include "processes/Processes.h"
#include "support/HelperProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The system's own services run as 64-bit programs wherever a 64-bit Windows
// (or Wine prefix) runs the 32-bit build: asking them for their program file
// is asking across bitness there.
DWORD RunningServicesId()
{
    for (const ProcessEntry& process : SystemProcessSource().Processes())
        if (lstrcmpiW(process.name.c_str(), L"services.exe") == 0)
            return process.id;
    return 0;
}

TEST(ProcessImages, EveryProcessTellsItsProgramFile)
{
    std::wstring system;
    ASSERT_TRUE(SystemFolder(&system));
    const DWORD services = RunningServicesId();
    ASSERT_NE(0u, services) << "no services.exe in the snapshot";
    std::wstring path = L"untouched";
    ASSERT_TRUE(FindProcessImage(services, &path));
    EXPECT_EQ(0, lstrcmpiW((system + L"\\services.exe").c_str(), path.c_str())) << AnsiFromWide(path);

    TempFolder folder;
    HelperProcess helper(false, folder / "helper.exe");
    ASSERT_TRUE(helper.Started());
    ASSERT_TRUE(FindProcessImage(helper.Id(), &path));
    EXPECT_EQ(0, lstrcmpiW(WideFromAnsi(helper.Path()).c_str(), path.c_str())) << AnsiFromWide(path);

    wchar_t own[MAX_PATH];
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    ASSERT_TRUE(FindProcessImage(GetCurrentProcessId(), &path));
    EXPECT_EQ(0, lstrcmpiW(own, path.c_str())) << AnsiFromWide(path);

    // Id 0 and a process that no longer runs tell nothing, and leave the path alone.
    const DWORD ended = helper.Id();
    helper.EndAndRelease();
    path = L"untouched";
    EXPECT_FALSE(FindProcessImage(0, &path));
    EXPECT_FALSE(FindProcessImage(ended, &path));
    EXPECT_EQ(L"untouched", path);
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A program file of any name is reported by its real name and path: one that
// an ANSI code page cannot spell would name no file, and could be neither
// judged nor ended nor quarantined.
TEST(ProcessImages, HostileNamesAreReportedAsTheyAre)
{
    TempFolder folder;
    const std::wstring base = WideFromAnsi(folder.Path());
    for (const HostileName& c : HostileNames(L".exe")) {
        // The folder's removal lists in ANSI, which cannot name this file;
        // it goes once the helper has ended.
        struct DeletedAtEnd {
            std::wstring path;
            ~DeletedAtEnd() { DeleteFileW(path.c_str()); }
        } copy{base + c.name};
        HelperProcess helper(false, copy.path);
        ASSERT_TRUE(helper.Started()) << c.label;
        std::wstring path;
        ASSERT_TRUE(FindProcessImage(helper.Id(), &path)) << c.label;
        EXPECT_TRUE(SamePath(base + c.name, path)) << c.label << ": " << AnsiFromWide(path);
        size_t listed = 0;
        for (const ProcessEntry& process : SystemProcessSource().Processes())
            if (process.id == helper.Id()) {
                ++listed;
                EXPECT_EQ(c.name, process.name) << c.label << ": " << AnsiFromWide(process.name);
            }
        EXPECT_EQ(1u, listed) << c.label;
    }
}

// A process held open after it ended still exists, but runs nothing.
TEST(ProcessImages, AnEndedProcessRunsNoProgram)
{
    TempFolder folder;
    HelperProcess helper(false, folder / "held.exe");
    ASSERT_TRUE(helper.Started());
    ProcessHandle held = OpenHeldProcess(helper.Id(), 0);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held.Running());
    std::wstring path;
    ASSERT_TRUE(QueryProcessImage(held.Get(), &path));
    EXPECT_EQ(0, lstrcmpiW(WideFromAnsi(folder / "held.exe").c_str(), path.c_str())) << AnsiFromWide(path);
    helper.EndAndRelease();
    EXPECT_FALSE(held.Running());
    path = L"untouched";
    EXPECT_FALSE(QueryProcessImage(held.Get(), &path));
    EXPECT_EQ(L"untouched", path);
    EXPECT_FALSE(OpenHeldProcess(0, SYNCHRONIZE));
}

// Files of the system folder are reached where they are, whatever the
// bitness of the program that asks.
TEST(ProcessImages, TheRealSystemFolderIsReached)
{
    std::wstring system;
    ASSERT_TRUE(SystemFolder(&system));
    const std::wstring windows = system.substr(0, system.find_last_of(L'\\'));
    // Only a 32-bit process on 64-bit Windows is redirected; every other
    // reaches the folder by its own name.
    const std::wstring reached = windows + L"\\Sysnative";
    // Paths inside the system folder, with what follows it; then paths outside.
    const struct {
        std::wstring path;
        std::wstring rest;
    } inside[] = {
        {system, L""},
        {system + L"\\services.exe", L"\\services.exe"},
        {windows + L"\\SYSTEM32\\drivers\\etc\\hosts", L"\\drivers\\etc\\hosts"},
    };
    for (const auto& c : inside)
        EXPECT_EQ(RunsUnderWow64() ? reached + c.rest : c.path, ReachablePath(c.path)) << AnsiFromWide(c.path);
    for (const std::wstring& path : {system + L"x\\services.exe", windows + L"\\syswow64\\services.exe",
                                     windows + L"\\explorer.exe", std::wstring(L"services.exe"), std::wstring()})
        EXPECT_EQ(path, ReachablePath(path)) << AnsiFromWide(path);

    // The 64-bit services program lies in the system folder only: a 32-bit
    // program that asked without Sysnative would find no such file.
    const DWORD attributes = GetFileAttributesW(ReachablePath(system + L"\\services.exe").c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace
