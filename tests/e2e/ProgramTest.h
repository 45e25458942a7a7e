// The program driver as the end-to-end tests use it: a message box nobody
// expected, and a start-up that went wrong, fail the test.
#pragma once

#include "ProgramDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class RunningProgram : public DrivenProgram {
public:
    using DrivenProgram::DrivenProgram;
    ~RunningProgram()
    {
        for (const std::string& box : Unexpected())
            ADD_FAILURE() << "unexpected message box " << box;
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
};

inline HWND StartAndWaitForMainWindow(RunningProgram& program, const std::string& exe)
{
    std::vector<std::string> problems;
    HWND main = StartAndWaitForMainWindow(program, exe, &problems);
    for (const std::string& problem : problems)
        ADD_FAILURE() << problem;
    return main;
}
