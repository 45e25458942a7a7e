// Files and drives for tests and for the programs that drive the main program
// from outside: plain results, no test framework, so both can use them.
#pragma once

#include <windows.h>

#include <string>

// Makes a new folder in `base` (ending in a backslash) and gives its path with
// a trailing backslash; false at once when it cannot be made.
bool MakeTempFolder(const std::string& base, std::string* path);
// Writes `content` into a new file (replacing one), with the given attributes.
bool WriteTestFile(const std::string& path, const std::string& content, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
// The whole content of a file; false when it cannot be read.
bool ReadTestFile(const std::string& path, std::string* content);
// Removes a folder tree (attributes cleared first). Links are left in place,
// never followed: their targets stay whole.
void RemoveTree(const std::string& folder);

// Waits until `root` ("R:") has the drive type `type`: after a wineserver
// restart the mount manager comes up a moment after the first program.
bool WaitForDriveType(const char* root, UINT type, DWORD timeoutMs = 15000);
