// The quarantine's pure rules, as tables; built natively under the sanitizers
// as well.
#include "quarantine/QuarantineRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(GetFileNamePart, TextAfterTheLastBackslash)
{
    const struct {
        std::string path;
        bool ok;
        std::string name;
    } cases[] = {
        {"E:\\autorun.inf", true, "autorun.inf"},
        {"E:\\dir\\sub\\run.exe", true, "run.exe"},
        {"E:\\dir\\", true, ""},
        {"autorun.inf", false, ""},
        {"", false, ""},
        {"E:/dir/run.exe", false, ""},
        {"E:\\" + std::string(255, 'n'), true, std::string(255, 'n')},
        {"E:\\" + std::string(256, 'n'), false, ""},
    };
    for (const auto& c : cases) {
        char name[QuarantinePathLength] = "untouched";
        EXPECT_EQ(c.ok, GetFileNamePart(c.path.c_str(), name)) << c.path;
        EXPECT_EQ(c.ok ? c.name : "untouched", name) << c.path;
    }
}

TEST(MakeQuarantinePath, NumberedFreeNames)
{
    const std::string folder = "C:\\Tools\\quarantine\\";
    const struct {
        std::string name;
        unsigned number;
        bool ok;
        std::string path;
    } cases[] = {
        {"autorun.inf", 1, true, folder + "autorun.inf.tw"},
        {"autorun.inf", 2, true, folder + "autorun.inf(2).tw"},
        {"autorun.inf", 10, true, folder + "autorun.inf(10).tw"},
        {"autorun.inf", 0, false, ""},
        {std::string(255 - folder.size() - 3, 'n'), 1, true, folder + std::string(255 - folder.size() - 3, 'n') + ".tw"},
        {std::string(255 - folder.size() - 2, 'n'), 1, false, ""},
        {std::string(255 - folder.size() - 6, 'n'), 2, true,
         folder + std::string(255 - folder.size() - 6, 'n') + "(2).tw"},
        {std::string(255 - folder.size() - 6, 'n'), 10, false, ""},
    };
    for (const auto& c : cases) {
        char path[QuarantinePathLength] = "untouched";
        EXPECT_EQ(c.ok, MakeQuarantinePath(folder.c_str(), c.name.c_str(), c.number, path))
            << c.name.size() << " characters, number " << c.number;
        EXPECT_EQ(c.ok ? c.path : "untouched", path) << c.name.size() << " characters, number " << c.number;
    }
}

struct RuleCase {
    const char* text;
    bool accepted;
};

TEST(RestoreRules, OriginsAndDesktopNames)
{
    const RuleCase origins[] = {
        {"E:\\autorun.inf", true},
        {"e:\\docs\\run.bat", true},
        {"E:\\a..b\\c.bat", true},
        {"E:\\...\\c.bat", true},
        {"E:\\", true},
        {"E:autorun.inf", false},
        {"E:/autorun.inf", false},
        {"E:\\docs/run.bat", false},
        {"E:\\..\\run.bat", false},
        {"E:\\docs\\..\\..\\Windows\\run.bat", false},
        {"E:\\docs\\..", false},
        {"E:\\do\x01cs\\run.bat", false},
        {"E:\\run.bat\x7F", false},
        {"\\\\server\\share\\run.bat", false},
        {"\\\\?\\E:\\dots.\\run.bat", false},
        {"relative\\run.bat", false},
        {"1:\\run.bat", false},
        {"", false},
        // A stream of another file, or a device, instead of a file.
        {"E:\\run.bat:hidden", false},
        {"E:\\docs:x\\run.bat", false},
        {"E:\\run.bat::$DATA", false},
        {"E:\\CON", false},
        {"E:\\docs\\con", false},
        {"E:\\NUL.txt", false},
        {"E:\\nul.tar.gz", false},
        {"E:\\Aux", false},
        {"E:\\prn.inf", false},
        {"E:\\com1", false},
        {"E:\\COM9.exe", false},
        {"E:\\lpt1", false},
        {"E:\\LPT9.bat", false},
        {"E:\\com\xB9", false},
        {"E:\\COM\xB2.txt", false},
        {"E:\\lpt\xB3", false},
        {"E:\\CON .txt", false},
        {"E:\\con\\run.bat", false},
        {"E:\\conin$", false},
        {"E:\\CONOUT$.log", false},
        {"E:\\console.txt", true},
        {"E:\\com10", true},
        {"E:\\com0", false},
        {"E:\\lpt", true},
        {"E:\\com\xB4", true},
        {"E:\\nully.txt", true},
        {"E:\\my con.txt", true},
        {"E:\\.con", true},
    };
    for (const RuleCase& c : origins)
        EXPECT_EQ(c.accepted, IsRestorableOrigin(c.text)) << "origin \"" << c.text << "\"";
    EXPECT_FALSE(IsRestorableOrigin(nullptr));
    EXPECT_TRUE(IsRestorableOrigin(("E:\\" + std::string(252, 'a')).c_str()));
    EXPECT_FALSE(IsRestorableOrigin(("E:\\" + std::string(253, 'a')).c_str()));

    const RuleCase names[] = {
        {"autorun.inf", true}, {"a..b", true},   {"...", true},    {"", false},      {".", false},
        {"..", false},         {"a\\b", false},  {"a/b", false},   {"a\nb", false},  {"\x1F", false},
        {"a.txt:s", false},    {"NUL", false},   {"com\xB9.txt", false}, {"Lpt3", false}, {"con.", false},
        {"icon.png", true},
    };
    for (const RuleCase& c : names)
        EXPECT_EQ(c.accepted, IsPlainFileName(c.text)) << "name \"" << c.text << "\"";
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

TEST(QuarantineHeader, WrittenOriginsReadBackOrAreRefused)
{
    const std::string longest = "E:\\" + std::string(252, 'a');
    const struct {
        std::string origin;
        bool written;
    } cases[] = {
        {"E:\\autorun.inf", true},
        {longest, true},
        {longest + "b", false}, // 256 bytes: no room for the terminator
        {"", false},
        // The header ends at the first CR LF: such an origin would come back
        // cut short, or the file would have no header at all.
        {"E:\\a\r\nb.inf", false},
        {"E:\\a\nb.inf", false},
        {"E:\\a\rb.inf", false},
    };
    for (const auto& c : cases) {
        unsigned char header[QuarantineHeaderMaxLength];
        std::memset(header, 0x5C, sizeof header);
        const size_t length = MakeQuarantineHeader(c.origin.c_str(), header);
        EXPECT_EQ(c.written, length != 0) << c.origin;
        size_t originLength = 0;
        if (c.written) {
            EXPECT_EQ(std::string(QuarantineSignature) + c.origin + "\r\n",
                      std::string(reinterpret_cast<const char*>(header), length));
            ASSERT_TRUE(ParseQuarantineHeader(header, length, &originLength)) << c.origin;
            EXPECT_EQ(c.origin.size(), originLength);
        } else {
            EXPECT_EQ(std::string(sizeof header, '\x5C'), std::string(reinterpret_cast<const char*>(header), sizeof header))
                << "a refused origin wrote the header";
        }
    }
}

TEST(MakeDesktopTarget, OriginsFileNameInTheDesktopFolder)
{
    const struct {
        const char* desktop;
        std::string origin;
        bool made;
        std::string target;
    } cases[] = {
        {"C:\\Desktop", "E:\\sub\\run.bat", true, "C:\\Desktop\\run.bat"},
        {"C:\\Desktop\\", "E:\\run.bat", true, "C:\\Desktop\\run.bat"},
        {"C:\\Desktop", "\\\\?\\E:\\dots.\\run.bat", true, "C:\\Desktop\\run.bat"},
        {"C:\\Desktop", "E:\\sub\\..", false, ""},
        {"C:\\Desktop", "E:\\sub\\", false, ""},
        {"C:\\Desktop", "relative.bat", false, ""},
        {"C:\\Desktop", "E:\\a/b.bat", false, ""},
        {"", "E:\\run.bat", false, ""},
        {nullptr, "E:\\run.bat", false, ""},
        {"C:\\Desktop", "E:\\" + std::string(244, 'n'), true, "C:\\Desktop\\" + std::string(244, 'n')},
        {"C:\\Desktop", "E:\\" + std::string(245, 'n'), false, ""},
    };
    for (const auto& c : cases) {
        char target[QuarantinePathLength] = "untouched";
        EXPECT_EQ(c.made, MakeDesktopTarget(c.desktop, c.origin.c_str(), target)) << c.origin;
        EXPECT_EQ(c.made ? c.target : "untouched", target) << c.origin;
    }
}

} // namespace
