#include "drives/Shortcuts.h"

#include <gtest/gtest.h>

namespace {

TEST(IsSuspiciousShortcutTarget, InterpretersAndFilesOnTheSameDrive)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, IsSuspiciousShortcutTarget(c.target, c.arguments, 'E'))
            << c.target << " " << c.arguments.substr(0, 80);
}

TEST(ShortcutNamesHiddenEntry, NameWithLnkAddedInAnyCase)
{
    const std::vector<std::string> hidden = {"Photos", "report.docx"};
    EXPECT_TRUE(ShortcutNamesHiddenEntry("Photos.lnk", hidden));
    EXPECT_TRUE(ShortcutNamesHiddenEntry("PHOTOS.LNK", hidden));
    EXPECT_TRUE(ShortcutNamesHiddenEntry("report.docx.lnk", hidden));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Photo.lnk", hidden));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Photos", hidden));
    EXPECT_FALSE(ShortcutNamesHiddenEntry(".lnk", {""}));
    EXPECT_FALSE(ShortcutNamesHiddenEntry("Work.lnk", {}));
}

TEST(IsBlankName, OnlyCharactersThatPrintNothing)
{
    EXPECT_TRUE(IsBlankName(L"\u00A0"));
    EXPECT_TRUE(IsBlankName(L" "));
    EXPECT_TRUE(IsBlankName(L"\u00A0 \u2007\u200B\u3000\uFEFF\u3164"));
    EXPECT_FALSE(IsBlankName(L""));
    EXPECT_FALSE(IsBlankName(L"\u00A0a"));
    EXPECT_FALSE(IsBlankName(L"_"));
    EXPECT_FALSE(IsBlankName(L"\u00E9"));
}

} // namespace
