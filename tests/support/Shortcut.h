// Makes shortcut files the way the shell does, for tests of what reads them.
#pragma once

#include <windows.h>

#include <shtypes.h>

#include <string>

// Saves a shortcut at `path` through the shell's wide link object (COM is
// initialised for the call): to `target`, or, when `idList` is given, to that
// IDList alone, so that the link carries no path of its own. False on failure.
bool SaveShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments = L"",
                  PCIDLIST_ABSOLUTE idList = nullptr);

// The same for ANSI names.
bool MakeShortcut(const std::string& path, const std::string& target, const std::string& arguments = "");
