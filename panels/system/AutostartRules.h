// The pure rules of the autostart manager, free of windows.h: the location
// texts of its rows and the text of a value's data as the registry gives it.
#pragma once

#include <cstddef>
#include <string>

// Registry roots as the location texts name them.
enum RegistryRootCode { RootNone = 0, RootCurrentUser = 1, RootLocalMachine = 2 };

// The root code and key path of a location text ("HKEY_CURRENT_USER\path").
struct ParsedLocation {
    RegistryRootCode root;
    std::string path;
};
// The root name is compared without regard to case; the key path is the text
// after the root name and one separating character.
ParsedLocation ParseLocation(const std::string& location);

// The location text of a key: "HKEY_CURRENT_USER\path" or "HKEY_LOCAL_MACHINE\path".
std::string LocationText(RegistryRootCode root, const std::string& path);

// A value's data shown as text: its bytes up to the first zero byte or the
// length the registry returned, whichever comes first.
std::string RegistryDataText(const unsigned char* data, size_t length);
