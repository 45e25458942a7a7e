// Makes shortcut files the way the shell does, for tests of what reads them.
#pragma once

#include <string>

// Writes a shortcut at `path` to `target` with `arguments`, through the
// shell's link object (COM is initialised for the call). False on failure.
bool MakeShortcut(const std::string& path, const std::string& target, const std::string& arguments = "");
