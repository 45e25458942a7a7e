// A folder of its own for one test, removed with everything in it afterwards.
// When none can be made the test fails and Path() is empty.
#pragma once

#include <windows.h>

#include "support/Files.h"

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing backslash.
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + name; }

private:
    std::string m_path;
};
