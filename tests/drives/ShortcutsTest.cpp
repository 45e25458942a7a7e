/*
 * Tests how shortcuts found on a removable stick are judged. The string checks take a shortcut's
 * target, its arguments and the stick's drive letter, and flag command interpreters, script hosts
 * and files that resolve onto that drive. IsRootShortcutThreat receives a ShortcutFacts, built by
 * Read for a loaded shortcut, together with a StickRoot describing the root's names and hidden
 * names. It treats any shortcut whose start cannot be read, or that points back into the stick
 * under any letter, as a threat. HiddenEntriesStoodFor reports which hidden entries a shortcut
 * imitates.
 */
#include "drives/Shortcuts.h"

#include <gtest/gtest.h>

namespace {

TEST(IsSuspiciousShortcutTarget, InterpretersAndFilesOnTheSameDrive)
{
    // Twenty thousand characters of arguments: behind cmd.exe the case is suspicious, but the
    // editor case below with equally long arguments is not, so length alone never decides.
    const std::string longArguments = "/c start " + std::string(20000, 'x');
    const struct {
        const char* target;
        std::string arguments;
        bool expected;
    } cases[] = {
        // Command interpreters and script hosts, however they are written.
        {"C:\\Windows\\system32\\cmd.exe", "/c start wscript /e:VBScript ..\\x.vbe & start Photos", true},
        {"\"C:\\Windows\\System32\\CMD.EXE\"", "", true},
        {"%COMSPEC%", "/c x.bat", true},
        {"%comspec%", "", true},
        {"%SystemRoot%\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", "-w hidden", true},
        {"%windir%\\system32\\WScript.exe", "", true},
        {"cscript", "//e:jscript", true},
        {"C:\\Program Files\\PowerShell\\7\\pwsh.exe", "", true},
        {"C:\\Windows\\SysWOW64\\mshta.exe", "", true},
        {"C:/Windows/System32/rundll32.exe", "x.dll,Run", true},
        {"C:\\Windows\\System32\\regsvr32.exe", "/s /i:http://x scrobj.dll", true},
        {"C:\\Windows\\system32\\cmd.exe", longArguments, true},
        // Files on the shortcut's own drive.
        {"E:\\x.exe", "", true},
        {"e:\\RECYCLER\\s-1-5\\x.exe", "", true},
        {"x.vbe", "", true},
        {"..\\x.exe", "", true},
        {"\\hidden\\run.exe", "", true},
        {"C:\\Windows\\explorer.exe", "..\\x.vbe", true},
        {"C:\\Windows\\explorer.exe", "\"E:\\My Things\\run.js\"", true},
        // Ordinary shortcuts.
        {"C:\\Program Files\\Editor\\editor.exe", "", false},
        {"C:\\Program Files\\Editor\\editor.exe", "--new-window " + std::string(20000, 'y'), false},
        {"C:\\Windows\\explorer.exe", "E:\\Photos", false},
        {"%ProgramFiles%\\Viewer\\viewer.exe", "", false},
        {"\\\\server\\share\\tool.exe", "", false},
        {"D:\\cmdline\\tool.exe", "", false},
        {"C:\\Tools\\cmd.exe.txt", "", false},
        {"", "", false},
    };
    // Every case passes 'E' as the stick's letter, so E: and e: targets, relative paths and rooted
    // paths without a drive all land on the stick, while D: and a UNC share do not.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsSuspiciousShortcutTarget(c.target, c.arguments, 'E'))
            << c.target << " " << c.arguments.substr(0, 80);
}

TEST(ShortcutNamesHiddenEntry, NameWithLnkAddedInAnyCase)
{
    // A hidden name may already carry its own extension; the shortcut name must be exactly that
    // name plus ".lnk".
    const std::vector<std::string> hidden = {"Photos", "report.docx"};
    EXPECT_TRUE(ShortcutNamesHiddenEntry("Photos.lnk", hidden));
    EXPECT_TRUE(ShortcutNamesHiddenEntry("PHOTOS.LNK", hidden));
    EXPECT_TRUE(ShortcutNamesHiddenEntry("report.docx.lnk", hidden));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Photo.lnk", hidden));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Photos", hidden));
    // An empty hidden name must not make a bare ".lnk" match.
    EXPECT_FALSE(ShortcutNamesHiddenEntry(".lnk", {""}));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Work.lnk", {}));
}

ShortcutFacts Read(const std::wstring& target, const std::wstring& arguments = L"")
{
    // Builds facts for a shortcut that loaded normally; arguments default to empty, as for a
    // shortcut with none.
    return ShortcutFacts{ShortcutRead::Read, target, arguments};
}

// Stick E: holding Photos and Work (hidden, with shortcuts in their place), a
// hidden x.vbe, a visible report.docx and a blank-named folder.
StickRoot WormStick()
{
    StickRoot root;
    root.driveLetter = L'E';
    // The names include the two shortcuts themselves and a folder named only by a no-break space,
    // so the checks must cope with entries that are not hidden.
    root.names = {L"Photos", L"Work", L"x.vbe", L"report.docx", L"\u00A0", L"Photos.lnk", L"Work.lnk"};
    root.hiddenNames = {L"Photos", L"Work", L"x.vbe"};
    return root;
}

TEST(IsRootShortcutThreat, FailsClosedAndKnowsTheStickUnderAnyLetter)
{
    // The 1431 blanks push "start x.vbe" far past the start of the arguments; the case still
    // expects a threat, so the whole text is judged.
    const std::wstring longArguments = L"/c " + std::wstring(1431, L' ') + L"start x.vbe";
    const struct {
        const wchar_t* name;
        ShortcutFacts facts;
        bool expected;
        const char* why;
    } cases[] = {
        // Nothing shows what these start.
        {L"Game.lnk", ShortcutFacts{ShortcutRead::Unreadable, L"", L""}, true, "cannot be loaded"},
        {L"Game.lnk", ShortcutFacts{ShortcutRead::TooLong, L"", L""}, true, "texts do not fit"},
        {L"Game.lnk", ShortcutFacts{ShortcutRead::NotAFileSystemTarget, L"", L""}, true, "a Control Panel item"},
        {L"Game.lnk", Read(L""), true, "an empty target"},
        {L"Game.lnk", Read(L"  \"\" "), true, "a target of quotes and blanks"},
        // The stick under the letter it had on the infecting PC.
        {L"Game.lnk", Read(L"F:\\x.vbe"), true, "a script of this root under F:"},
        {L"Game.lnk", Read(L"f:\\PHOTOS\\run.exe"), true, "a program below a folder of this root"},
        {L"Game.lnk", Read(L"C:\\Windows\\explorer.exe", L"\"F:\\Work\\x.js\""), true, "argument under F:"},
        {L"Game.lnk", Read(L"F:\\setup.exe"), false, "no such entry on this stick"},
        {L"Game.lnk", Read(L"D:\\Photos\\beach.jpg"), false, "a picture, not a program"},
        {L"Game.lnk", Read(L"D:\\report.docx"), false, "a document of the same name elsewhere"},
        // Interpreters, the stick's own letter, relative paths.
        {L"Game.lnk", Read(L"C:\\Windows\\System32\\cmd.exe", longArguments), true, "cmd with long arguments"},
        {L"Game.lnk", Read(L"E:\\anything.txt"), true, "on this stick"},
        {L"Game.lnk", Read(L"..\\x.vbe"), true, "relative"},
        {L"Game.lnk", Read(L"C:\\Windows\\explorer.exe", L"\\x\u202Egpj.exe"), true, "a program behind U+202E"},
        // Named after a hidden entry: whatever it starts.
        {L"photos.LNK", Read(L"C:\\Windows\\explorer.exe", L"E:\\Photos"), true, "stands in for Photos"},
        // Ordinary shortcuts to programs and documents on C:.
        {L"Editor.lnk", Read(L"C:\\Program Files\\Editor\\editor.exe"), false, "a program"},
        {L"Letter.lnk", Read(L"C:\\Users\\me\\Documents\\letter.docx"), false, "a document"},
        {L"Viewer.lnk", Read(L"C:\\Program Files\\Viewer\\viewer.exe", L"--open " + std::wstring(2000, L'y')), false,
         "long harmless arguments"},
        {L"Share.lnk", Read(L"\\\\server\\share\\tool.exe"), false, "a network program"},
    };
    // A target under another letter counts only when its path names an entry of this root that is
    // a program or script: F:\x.vbe and F:\Photos\run.exe match, while F:\setup.exe and
    // D:\Photos\beach.jpg do not.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsRootShortcutThreat(c.name, c.facts, WormStick())) << c.why;
}

TEST(HiddenEntriesStoodFor, WhatTheShortcutNamesOrOpens)
{
    const StickRoot stick = WormStick();
    const std::vector<std::wstring> photos = {L"Photos"};
    const std::vector<std::wstring> none;
    // The shortcut's name alone is enough here: notepad.exe names no hidden entry.
    EXPECT_EQ(photos, HiddenEntriesStoodFor(L"Photos.lnk", Read(L"C:\\Windows\\notepad.exe"), stick));
    EXPECT_EQ(photos, HiddenEntriesStoodFor(L"Holiday.lnk",
                                            Read(L"C:\\Windows\\System32\\cmd.exe", L"/c start explorer Photos"), stick));
    EXPECT_EQ(photos, HiddenEntriesStoodFor(L"Holiday.lnk", Read(L"C:\\Windows\\explorer.exe", L"F:\\Photos"), stick));
    const std::vector<std::wstring> both = {L"Work", L"x.vbe"};
    // Both the name and the arguments contribute, so Work and x.vbe appear in a single result.
    EXPECT_EQ(both, HiddenEntriesStoodFor(L"Work.lnk", Read(L"cmd.exe", L"/c start x.vbe&start Work"), stick));
    // A clean stick's PowerShell shortcut stands in for nothing; an unreadable
    // one only for what its name carries.
    EXPECT_EQ(none, HiddenEntriesStoodFor(L"Shell.lnk", Read(L"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"), stick));
    // With nothing readable and a name that matches no hidden entry, the result is empty rather
    // than every hidden entry.
    EXPECT_EQ(none, HiddenEntriesStoodFor(L"Game.lnk", ShortcutFacts{ShortcutRead::Unreadable, L"", L""}, stick));
    // A TooLong shortcut still matches by its name, case-insensitively.
    EXPECT_EQ(photos, HiddenEntriesStoodFor(L"PHOTOS.lnk", ShortcutFacts{ShortcutRead::TooLong, L"", L""}, stick));
    // A share path containing Photos is not on the stick, so it stands in for nothing.
    EXPECT_EQ(none, HiddenEntriesStoodFor(L"Notes.lnk", Read(L"\\\\server\\Photos\\x.exe"), stick));
}

TEST(IsBlankName, OnlyCharactersThatPrintNothing)
{
    EXPECT_TRUE(IsBlankName(L"\u00A0"));
    EXPECT_TRUE(IsBlankName(L" "));
    // No-break space, space, figure space, zero-width space, ideographic space, byte order mark
    // and Hangul filler all count as printing nothing, alone or mixed.
    EXPECT_TRUE(IsBlankName(L"\u00A0 \u2007\u200B\u3000\uFEFF\u3164"));
    // An empty name is not blank: there must be at least one character.
    EXPECT_FALSE(IsBlankName(L""));
    EXPECT_FALSE(IsBlankName(L"\u00A0a"));
    EXPECT_FALSE(IsBlankName(L"_"));
    EXPECT_FALSE(IsBlankName(L"\u00E9"));
}

} // namespace
