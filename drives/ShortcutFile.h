// Reading a shortcut file; the rules that judge it are in Shortcuts.h.
#pragma once

#include <string>

// Reads a shortcut's target and arguments through the shell's own link
// object. The calling thread must have COM initialised. False when the
// shortcut cannot be read.
bool ReadShortcut(const std::string& path, std::string& target, std::string& arguments);
