/*
 * Lays out the infected-stick fixtures on a drive root by creating folders and files, setting
 * attributes and saving shortcuts, then reading back the attributes the tests rely on. Each
 * planting step returns through Fail as soon as one call fails, so `failure` names that step and
 * carries the thread's last error code. PlantShortcutWorm also fills `userFiles` with the path and
 * content of each file it wrote inside the folders, which the caller checks again after the
 * program has cleaned the stick.
 */
#include "Sticks.h"

#include "support/Files.h"
#include "support/Shortcut.h"

#include <windows.h>

#include <vector>

namespace {

const char AutorunContent[] = "[autorun]\r\nopen=setup.exe\r\nicon=setup.exe,0\r\n";
const DWORD HiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
const char WormArguments[] = "/c start wscript /e:VBScript ..\\x.vbe & start ";
// The no-break space of the blank-named folder, in the ANSI code page.
const char Blank[] = "\xA0";

// Bytes across the whole range, so that a shift that wraps around shows.
std::string SetupContent()
{
    // 2 + 600 = 602 bytes; 600 = 2 × 256 + 88, so values 0 to 87 appear three times and 88 to 255
    // twice.
    std::string content = "MZ";
    for (int i = 0; i < 600; ++i)
        content += static_cast<char>(i % 256);
    return content;
}

bool Fail(std::string* failure, const std::string& what)
{
    *failure = what + " (error " + std::to_string(GetLastError()) + ")";
    return false;
}

} // namespace

bool PlantAutorunProgram(const std::string& root, std::string* failure)
{
    if (!WriteTestFile(root + "autorun.inf", AutorunContent))
        return Fail(failure, "could not write " + root + "autorun.inf");
    if (!WriteTestFile(root + "setup.exe", SetupContent(), FILE_ATTRIBUTE_HIDDEN))
        return Fail(failure, "could not write " + root + "setup.exe");
    if (!WriteTestFile(root + "readme.txt", "Holiday pictures\r\n"))
        return Fail(failure, "could not write " + root + "readme.txt");
    // Read back because the tests rely on setup.exe really carrying the hidden bit.
    const DWORD attributes = GetFileAttributesA((root + "setup.exe").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_HIDDEN) == 0)
        return Fail(failure, "the hidden attribute did not stick on " + root + "setup.exe");
    return true;
}

bool PlantShortcutWorm(const std::string& root, std::map<std::string, std::string>* userFiles, std::string* failure)
{
    // System Volume Information is hidden like the user's folders but gets no shortcut, and the
    // cleaning test expects it unchanged.
    const std::vector<std::string> hidden = {root + "Photos", root + "Work", root + "System Volume Information"};
    for (const std::string& folder : hidden)
        if (!CreateDirectoryA(folder.c_str(), nullptr))
            return Fail(failure, "could not make " + folder);
    // The blank-named folder is created without setting any attribute.
    if (!CreateDirectoryA((root + Blank).c_str(), nullptr))
        return Fail(failure, "could not make the blank-named folder in " + root);
    *userFiles = {
        {root + "Photos\\beach.jpg", "jpeg bytes"},
        {root + "Work\\plan.txt", "the plan"},
        {root + Blank + "\\letter.txt", "dear friend"},
        {root + "System Volume Information\\IndexerVolumeGuid", "{guid}"},
    };
    for (const auto& file : *userFiles)
        if (!WriteTestFile(file.first, file.second))
            return Fail(failure, "could not write " + file.first);
    if (!WriteTestFile(root + "x.vbe", "#@~^encoded", FILE_ATTRIBUTE_HIDDEN))
        return Fail(failure, "could not write " + root + "x.vbe");
    // Attributes are set after the files are written, then read back: both bits must be present.
    for (const std::string& folder : hidden)
        if (!SetFileAttributesA(folder.c_str(), HiddenSystem) ||
            (GetFileAttributesA(folder.c_str()) & HiddenSystem) != HiddenSystem)
            return Fail(failure, "hidden + system did not stick on " + folder);
    const std::string cmd = "C:\\windows\\system32\\cmd.exe";
    for (const char* name : {"Photos", "Work"})
        if (!MakeShortcut(root + name + ".lnk", cmd, WormArguments + std::string(name)))
            return Fail(failure, "could not save " + root + name + ".lnk");
    if (!MakeShortcut(root + "Notepad.lnk", "C:\\windows\\notepad.exe"))
        return Fail(failure, "could not save " + root + "Notepad.lnk");
    return true;
}
