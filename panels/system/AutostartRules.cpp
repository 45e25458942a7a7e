/*
 * Turns a location text into a root code and key path and back, and turns a registry value's raw
 * bytes into display text, sharing the two root-name constants.
 */
#include "panels/system/AutostartRules.h"

#include "drives/ExtensionRules.h"

#include <cstring>

namespace {

const char CurrentUserName[] = "HKEY_CURRENT_USER";
const char LocalMachineName[] = "HKEY_LOCAL_MACHINE";

} // namespace

ParsedLocation ParseLocation(const std::string& location)
{
    // The root names are compared over their own length only; what follows
    // them is one separating character and the key path.
    char userPart[18] = {};
    location.copy(userPart, 17);
    // Example: "hkey_current_user\Software\Run" matches over 17 characters, and the path starts at
    // index 18, giving "Software\Run".
    if (SameTextNoCase(userPart, CurrentUserName, 17))
        return {RootCurrentUser, location.size() > 18 ? location.substr(18) : std::string()};
    char machinePart[19] = {};
    location.copy(machinePart, 18);
    if (SameTextNoCase(machinePart, LocalMachineName, 18))
        return {RootLocalMachine, location.size() > 19 ? location.substr(19) : std::string()};
    return {RootNone, std::string()};
}

std::string LocationText(RegistryRootCode root, const std::string& path)
{
    return std::string(root == RootCurrentUser ? CurrentUserName : LocalMachineName) + "\\" + path;
}

std::string RegistryDataText(const unsigned char* data, size_t length)
{
    if (data == nullptr)
        return std::string();
    const void* zero = std::memchr(data, 0, length);
    // Bytes "ab", zero, "c" with length 4 give "ab"; with no zero byte within length, all length
    // bytes are kept.
    const size_t end = zero != nullptr ? static_cast<const unsigned char*>(zero) - data : length;
    return std::string(reinterpret_cast<const char*>(data), end);
}
