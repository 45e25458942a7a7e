// The running main program the updater may end: found only in its own
// folder, held by a handle from then on, and ended only if that process still
// runs from the program's path. Stub programs stand in for it.
#include "support/Files.h"
#include "support/Programs.h"
#include "support/TempFolder.h"
#include "updater/RunningProgram.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr DWORD EndWaitMs = 10000;

// A process list whose ids open whatever process the test says: as if an id
// had been taken by another process in the meantime.
class SteeredProcesses : public ProcessAccess {
public:
    std::vector<ProcessEntry> List() const override { return list; }
    HANDLE Open(DWORD) const override
    {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), openAs, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        return copy;
    }

    std::vector<ProcessEntry> list;
    HANDLE openAs = nullptr;
};

bool Running(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
}

class RunningProgramTest : public testing::Test {
protected:
    void TearDown() override
    {
        for (const std::string& folder : m_folders)
            DeleteFileA((folder + "stub-stay").c_str());
        for (HANDLE process : m_processes) {
            if (WaitForSingleObject(process, 5000) != WAIT_OBJECT_0)
                TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    // A folder `name` holding the stub as `exe`, running until the test ends.
    HANDLE StartStub(const std::string& name, const std::string& exe)
    {
        const std::string folder = m_base / name + "\\";
        PROCESS_INFORMATION process = {};
        if (!CreateDirectoryA(folder.c_str(), nullptr) || !WriteTestFile(folder + "stub-stay", "") ||
            !CopyFileA(BuildPath(RECORDING_STUB_EXE).c_str(), (folder + exe).c_str(), FALSE) ||
            !StartProgram(folder + exe, "", nullptr, &process)) {
            ADD_FAILURE() << "the stub did not start in " << folder;
            return nullptr;
        }
        m_folders.push_back(folder);
        CloseHandle(process.hThread);
        m_processes.push_back(process.hProcess);
        return process.hProcess;
    }
    std::string Folder(const std::string& name) { return m_base / name + "\\"; }

    TempFolder m_base;
    std::vector<std::string> m_folders;
    std::vector<HANDLE> m_processes;
};

TEST_F(RunningProgramTest, EndsOnlyTheProgramOfItsOwnFolder)
{
    HANDLE ours = StartStub("Thumb fort", "Plugwarden.exe");
    HANDLE namesake = StartStub("Other", "Plugwarden.exe");
    ASSERT_NE(nullptr, ours);
    ASSERT_NE(nullptr, namesake);
    CRunningProgram program;
    EXPECT_FALSE(program.Find("Plugwarden", Folder("Nowhere")));
    EXPECT_FALSE(program.Found());
    ASSERT_TRUE(program.Find("Plugwarden", Folder("Thumb fort")));
    EXPECT_EQ(CRunningProgram::EndResult::Ended, program.End(EndWaitMs));
    EXPECT_FALSE(Running(ours));
    EXPECT_TRUE(Running(namesake)) << "the same name in another folder is left alone";
    EXPECT_EQ(CRunningProgram::EndResult::Gone, program.End(EndWaitMs));
}

TEST_F(RunningProgramTest, AnIdTakenByAnotherProcessIsNeverEnded)
{
    HANDLE ours = StartStub("Thumb fort", "Plugwarden.exe");
    HANDLE stranger = StartStub("Stranger", "editor.exe");
    ASSERT_NE(nullptr, ours);
    ASSERT_NE(nullptr, stranger);
    SteeredProcesses processes;
    processes.list = {ProcessEntry{GetProcessId(ours), "Plugwarden.exe"}};

    // Between the snapshot and the opening, the id went to the stranger.
    processes.openAs = stranger;
    CRunningProgram program;
    EXPECT_FALSE(program.Find("Plugwarden", Folder("Thumb fort"), processes)) << "its path is read from the handle";

    // Found and held; while the user reads the question the program ends
    // and its id goes to the stranger.
    processes.openAs = ours;
    ASSERT_TRUE(program.Find("Plugwarden", Folder("Thumb fort"), processes));
    ASSERT_TRUE(TerminateProcess(ours, 0));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ours, EndWaitMs));
    processes.openAs = stranger;
    EXPECT_EQ(CRunningProgram::EndResult::Gone, program.End(EndWaitMs));
    EXPECT_TRUE(Running(stranger));
}

} // namespace
