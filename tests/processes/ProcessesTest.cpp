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
        if (lstrcmpiA(process.name.c_str(), "services.exe") == 0)
            return process.id;
    return 0;
}

TEST(ProcessImages, EveryProcessTellsItsProgramFile)
{
    std::string system;
    ASSERT_TRUE(SystemFolder(&system));
    const DWORD services = RunningServicesId();
    ASSERT_NE(0u, services) << "no services.exe in the snapshot";
    std::string path = "untouched";
    ASSERT_TRUE(FindProcessImage(services, &path));
    EXPECT_EQ(0, lstrcmpiA((system + "\\services.exe").c_str(), path.c_str())) << path;

    TempFolder folder;
    HelperProcess helper(false, folder / "helper.exe");
    ASSERT_TRUE(helper.Started());
    ASSERT_TRUE(FindProcessImage(helper.Id(), &path));
    EXPECT_EQ(0, lstrcmpiA(helper.Path().c_str(), path.c_str())) << path;

    char own[MAX_PATH];
    GetModuleFileNameA(nullptr, own, sizeof own);
    ASSERT_TRUE(FindProcessImage(GetCurrentProcessId(), &path));
    EXPECT_EQ(0, lstrcmpiA(own, path.c_str())) << path;

    // Id 0 and a process that no longer runs tell nothing, and leave the path alone.
    const DWORD ended = helper.Id();
    helper.EndAndRelease();
    path = "untouched";
    EXPECT_FALSE(FindProcessImage(0, &path));
    EXPECT_FALSE(FindProcessImage(ended, &path));
    EXPECT_EQ("untouched", path);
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
    std::string path;
    ASSERT_TRUE(QueryProcessImage(held.Get(), &path));
    EXPECT_EQ(0, lstrcmpiA((folder / "held.exe").c_str(), path.c_str())) << path;
    helper.EndAndRelease();
    EXPECT_FALSE(held.Running());
    path = "untouched";
    EXPECT_FALSE(QueryProcessImage(held.Get(), &path));
    EXPECT_EQ("untouched", path);
    EXPECT_FALSE(OpenHeldProcess(0, SYNCHRONIZE));
}

// Files of the system folder are reached where they are, whatever the
// bitness of the program that asks.
TEST(ProcessImages, TheRealSystemFolderIsReached)
{
    std::string system;
    ASSERT_TRUE(SystemFolder(&system));
    const std::string windows = system.substr(0, system.find_last_of('\\'));
    // Only a 32-bit process on 64-bit Windows is redirected; every other
    // reaches the folder by its own name.
    const std::string reached = windows + "\\Sysnative";
    // Paths inside the system folder, with what follows it; then paths outside.
    const struct {
        std::string path;
        std::string rest;
    } inside[] = {
        {system, ""},
        {system + "\\services.exe", "\\services.exe"},
        {windows + "\\SYSTEM32\\drivers\\etc\\hosts", "\\drivers\\etc\\hosts"},
    };
    for (const auto& c : inside)
        EXPECT_EQ(RunsUnderWow64() ? reached + c.rest : c.path, ReachablePath(c.path)) << c.path;
    for (const std::string& path : {system + "x\\services.exe", windows + "\\syswow64\\services.exe",
                                    windows + "\\explorer.exe", std::string("services.exe"), std::string()})
        EXPECT_EQ(path, ReachablePath(path)) << path;

    // The 64-bit services program lies in the system folder only: a 32-bit
    // program that asked without Sysnative would find no such file.
    const DWORD attributes = GetFileAttributesA(ReachablePath(system + "\\services.exe").c_str());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_EQ(0u, attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace
