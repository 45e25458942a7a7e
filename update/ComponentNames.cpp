/*
 * Decides whether a FILE value from the server may name a file in the program folder.
 * LocalFileName keeps the text after the last '/', and IsPlainFileName refuses that name when it
 * is empty, badly ended, holds a control or reserved character, or is a device or the description
 * file.
 */
#include "update/ComponentNames.h"

#include "update/UpdateRules.h"

#include <cctype>

namespace {

std::string Upper(std::string text)
{
    // The unsigned char cast keeps bytes above 127 from reaching toupper as negative values.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Takes the text before the first dot and drops trailing blanks, so "CON .txt" gives CON; COM or
// LPT counts only with exactly one digit after it, so COM10 is a file.
bool IsDeviceName(const std::string& name)
{
    // The platform treats "CON.txt" and "CON .txt" as the device too.
    std::string base = Upper(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    static const char* const Devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* device : Devices)
        if (base == device)
            return true;
    return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
           base[3] >= '0' && base[3] <= '9';
}

} // namespace

std::string LocalFileName(const std::string& object)
{
    const size_t slash = object.find_last_of('/');
    return slash == std::string::npos ? object : object.substr(slash + 1);
}

bool IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.back() == '.' || name.back() == ' ')
        return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos)
            return false;
    return !IsDeviceName(name) && Upper(name) != Upper(UpdateIniName);
}
