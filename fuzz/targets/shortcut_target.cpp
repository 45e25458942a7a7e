// The shortcut rules on a target and arguments read from a shortcut on a
// stick: the verdict does not depend on letter case, and a command
// interpreter is suspicious whatever its arguments.
#include "FuzzInput.h"

#include "drives/Shortcuts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char drive = static_cast<char>(data[0]);
    const std::vector<std::string> parts = SplitAtZero(data + 1, size - 1, 2);
    const std::string target = CText(parts[0]);
    const std::string arguments = CText(parts[1]);

    const bool suspicious = IsSuspiciousShortcutTarget(target, arguments, drive);
    Require(suspicious == IsSuspiciousShortcutTarget(UpperAscii(target), UpperAscii(arguments), UpperAscii(drive)),
            "letter case does not matter");
    Require(IsSuspiciousShortcutTarget("C:\\Windows\\System32\\cmd.exe", arguments, drive),
            "an interpreter whatever its arguments");

    // The shortcut's own name against the hidden entries of its folder.
    const bool names = ShortcutNamesHiddenEntry(target, {arguments});
    Require(names == ShortcutNamesHiddenEntry(UpperAscii(target), {arguments}), "names in any case");
    if (!arguments.empty())
        Require(ShortcutNamesHiddenEntry(arguments + ".LNK", {arguments}), "a name with .lnk added");
    return 0;
}
