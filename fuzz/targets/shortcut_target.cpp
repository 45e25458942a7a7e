// The shortcut rules on a target and arguments read from a shortcut on a
// stick: the verdict does not depend on letter case, a command interpreter is
// suspicious whatever its arguments, and a shortcut whose target cannot be
// read is a threat whatever its name (the rule fails closed).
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

    // The same texts as the file system hands them over, two bytes a character.
    std::wstring wideTarget, wideArguments;
    for (size_t i = 0; i + 1 < parts[0].size(); i += 2)
        wideTarget += static_cast<wchar_t>(static_cast<uint8_t>(parts[0][i]) | static_cast<uint8_t>(parts[0][i + 1]) << 8);
    for (size_t i = 0; i + 1 < parts[1].size(); i += 2)
        wideArguments += static_cast<wchar_t>(static_cast<uint8_t>(parts[1][i]) | static_cast<uint8_t>(parts[1][i + 1]) << 8);
    StickRoot root;
    root.driveLetter = static_cast<wchar_t>(drive);
    root.names = {wideArguments, L"x.vbe"};
    root.hiddenNames = {wideArguments};
    const ShortcutFacts read{ShortcutRead::Read, wideTarget, wideArguments};
    for (ShortcutRead failed : {ShortcutRead::Unreadable, ShortcutRead::TooLong, ShortcutRead::NotAFileSystemTarget})
        Require(IsRootShortcutThreat(wideTarget, ShortcutFacts{failed, wideTarget, wideArguments}, root),
                "a shortcut that cannot be read is a threat");
    std::vector<std::wstring> stoodFor = HiddenEntriesStoodFor(L"a.lnk", read, root);
    for (const std::wstring& name : stoodFor)
        Require(name == wideArguments, "only hidden entries of the root are shown again");
    if (!wideArguments.empty() && wideArguments.find_first_of(L"\\/") == std::wstring::npos)
        Require(IsRootShortcutThreat(wideArguments + L".lnk", read, root), "a shortcut named after a hidden entry");
    return 0;
}
