// The quarantine's pure rules, as tables; built natively under the sanitizers
// as well.
#include "quarantine/QuarantineRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An ASCII or byte text as wide units, one per byte.
std::wstring W(const std::string& text)
{
    // Widens each byte without sign extension, so bytes from 0x80 up keep their value as wide
    // units.
    std::wstring wide;
    for (char c : text)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return wide;
}

std::string Bytes(const std::wstring& text)
{
    // Keeps only the low byte of each unit. For units below 256 this undoes W, and it spells an
    // ASCII origin as the bytes a plain header holds.
    std::string bytes;
    for (wchar_t c : text)
        bytes.push_back(static_cast<char>(c));
    return bytes;
}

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
        // On refusal the output buffer must keep its preset text. A 255-unit name fits and 256
        // units do not. A path without a backslash, including one with only forward slashes, is
        // refused.
        wchar_t name[QuarantinePathLength] = L"untouched";
        EXPECT_EQ(c.ok, GetFileNamePart(W(c.path).c_str(), name)) << c.path;
        EXPECT_EQ(c.ok ? W(c.name) : L"untouched", name) << c.path;
    }
}

TEST(MakeQuarantinePath, NumberedFreeNames)
{
    const std::wstring folder = L"C:\\Tools\\quarantine\\";
    // room is what the wide path limit leaves after the folder and the terminator.
    const size_t room = QuarantineWidePathLength - 1 - folder.size();
    const struct {
        std::wstring name;
        unsigned number;
        bool ok;
        std::wstring path;
    } cases[] = {
        {L"autorun.inf", 1, true, folder + L"autorun.inf.tw"},
        {L"autorun.inf", 2, true, folder + L"autorun.inf(2).tw"},
        {L"autorun.inf", 10, true, folder + L"autorun.inf(10).tw"},
        {L"autorun.inf", 0, false, L""},
        {L"x\u4e00.exe", 1, true, folder + L"x\u4e00.exe.tw"},
        {std::wstring(room - 3, L'n'), 1, true, folder + std::wstring(room - 3, L'n') + L".tw"},
        {std::wstring(room - 2, L'n'), 1, false, L""},
        {std::wstring(room - 6, L'n'), 2, true, folder + std::wstring(room - 6, L'n') + L"(2).tw"},
        {std::wstring(room - 6, L'n'), 10, false, L""},
    };
    for (const auto& c : cases) {
        std::wstring path = L"untouched";
        EXPECT_EQ(c.ok, MakeQuarantinePath(folder, c.name, c.number, &path))
            << c.name.size() << " characters, number " << c.number;
        EXPECT_EQ(c.ok ? c.path : L"untouched", path) << c.name.size() << " characters, number " << c.number;
    }
}

struct RuleCase {
    // Whether the rule under test accepts this text.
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
        EXPECT_EQ(c.accepted, IsRestorableOrigin(W(c.text).c_str())) << "origin \"" << c.text << "\"";
    // A null pointer is refused rather than read.
    EXPECT_FALSE(IsRestorableOrigin(nullptr));
    // Any name a stick can hold, up to the platform's longest path.
    const wchar_t* const wideOrigins[] = {
        L"E:\\x\u4e00.exe", L"E:\\photo\u202egpj.exe", L"E:\\\u041f\u0430\u043f\u043a\u0430\\run.bat",
        L"E:\\\u3164\\run.bat", L"E:\\a\u00a0b", L"E:\\\u2800", L"E:\\\U0001F600.exe",
    };
    for (const wchar_t* origin : wideOrigins)
        EXPECT_TRUE(IsRestorableOrigin(origin)) << origin;
    // "E:\\" is three units, so QuarantineWidePathLength-4 more makes a path one short of the
    // limit, which leaves room for the terminator. One unit more is refused.
    EXPECT_TRUE(IsRestorableOrigin((L"E:\\" + std::wstring(QuarantineWidePathLength - 4, L'a')).c_str()));
    EXPECT_FALSE(IsRestorableOrigin((L"E:\\" + std::wstring(QuarantineWidePathLength - 3, L'a')).c_str()));

    // A desktop file name must not be empty, ".", "..", or hold a separator, control character,
    // stream colon or device name. "..." and icon.png pass.
    const RuleCase names[] = {
        {"autorun.inf", true}, {"a..b", true},   {"...", true},    {"", false},      {".", false},
        {"..", false},         {"a\\b", false},  {"a/b", false},   {"a\nb", false},  {"\x1F", false},
        {"a.txt:s", false},    {"NUL", false},   {"com\xB9.txt", false}, {"Lpt3", false}, {"con.", false},
        {"icon.png", true},
    };
    for (const RuleCase& c : names)
        EXPECT_EQ(c.accepted, IsPlainFileName(W(c.text).c_str())) << "name \"" << c.text << "\"";
    EXPECT_TRUE(IsPlainFileName(L"photo\u202egpj.exe"));
    EXPECT_TRUE(IsPlainFileName(L"\u3164"));
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

TEST(QuarantineHeader, WrittenOriginsReadBackOrAreRefused)
{
    // Three plus 252 makes 255 bytes, the longest origin that still leaves a terminator's room.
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
        // A fixed fill byte shows whether a refused origin wrote anything at all.
        std::memset(header, 0x5C, sizeof header);
        // A zero length means refused. Otherwise the header is the signature, the origin and CR
        // LF, and parsing it gives back the origin's length.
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
    // The desktop path may end with a backslash or not; the target has exactly one. The last
    // case's desktop plus "\run.bat" reaches QuarantineWidePathLength units with no room for the
    // terminator, so it is refused. Every refusal leaves the output untouched.
    const struct {
        std::wstring desktop;
        std::wstring origin;
        bool made;
        std::wstring target;
    } cases[] = {
        {L"C:\\Desktop", L"E:\\sub\\run.bat", true, L"C:\\Desktop\\run.bat"},
        {L"C:\\Desktop\\", L"E:\\run.bat", true, L"C:\\Desktop\\run.bat"},
        {L"C:\\Desktop", L"\\\\?\\E:\\dots.\\run.bat", true, L"C:\\Desktop\\run.bat"},
        {L"C:\\Desktop", L"E:\\\u041f\\photo\u202egpj.exe", true, L"C:\\Desktop\\photo\u202egpj.exe"},
        {L"C:\\Desktop", L"E:\\sub\\..", false, L""},
        {L"C:\\Desktop", L"E:\\sub\\", false, L""},
        {L"C:\\Desktop", L"relative.bat", false, L""},
        {L"C:\\Desktop", L"E:\\a/b.bat", false, L""},
        {L"", L"E:\\run.bat", false, L""},
        {L"C:\\Desktop", L"E:\\" + std::wstring(255, L'n'), true, L"C:\\Desktop\\" + std::wstring(255, L'n')},
        {L"C:\\Desktop", L"E:\\" + std::wstring(256, L'n'), false, L""}, // no entry has a longer name
        {std::wstring(QuarantineWidePathLength - 8, L'd'), L"E:\\run.bat", false, L""},
    };
    for (const auto& c : cases) {
        std::wstring target = L"untouched";
        EXPECT_EQ(c.made, MakeDesktopTarget(c.desktop, c.origin.c_str(), &target)) << c.origin;
        EXPECT_EQ(c.made ? c.target : L"untouched", target) << c.origin;
    }
}

TEST(QuarantineHeader, WideOriginsTakeTheirFormAndReadBackExactly)
{
    // 299 units, past the plain form's room.
    const std::wstring longAscii = L"E:\\" + std::wstring(296, L'a');
    const struct {
        std::wstring origin;
        // The plain form is kept byte for byte only for ASCII origins up to 255 units. A longer
        // origin, any non-ASCII unit or a lone surrogate takes the marked form, which starts with
        // a zero byte after the signature.
        bool marked;
    } cases[] = {
        // ASCII that fits: byte for byte what older versions write.
        {L"E:\\autorun.inf", false},
        {L"E:\\" + std::wstring(252, L'a'), false},
        {L"E:\\" + std::wstring(253, L'a'), true},
        {longAscii, true},
        {L"E:\\x\u4e00.exe", true},
        {L"E:\\photo\u202egpj.exe", true},
        {L"E:\\\u041f\u0430\u043f\u043a\u0430\\run.bat", true},
        {L"E:\\\u3164\\run.bat", true},
        {L"E:\\a\u00a0b.exe", true},
        {L"E:\\\u2800.exe", true},
        {L"E:\\\U0001F600.exe", true},
        {L"E:\\\u00e9t\u00e9.exe", true}, // even where the ANSI code page has it
        {std::wstring(L"E:\\lone") + static_cast<wchar_t>(0xD800) + L".exe", true},
    };
    for (const auto& c : cases) {
        const std::string header = MakeQuarantineHeader(c.origin);
        ASSERT_FALSE(header.empty()) << c.origin;
        const std::string expectedStart =
            c.marked ? std::string(QuarantineSignature) + '\0' : std::string(QuarantineSignature) + Bytes(c.origin) + "\r\n";
        EXPECT_EQ(expectedStart, header.substr(0, expectedStart.size())) << c.origin;
        if (!c.marked) {
            // A plain header ends right after its CR LF.
            EXPECT_EQ(expectedStart, header) << c.origin;
        }
        QuarantineHeader parsed;
        ASSERT_TRUE(ParseQuarantineHeader(reinterpret_cast<const unsigned char*>(header.data()), header.size(), &parsed))
            << c.origin;
        EXPECT_EQ(c.marked, parsed.marked) << c.origin;
        EXPECT_EQ(header.size(), parsed.length) << c.origin;
        // A marked header parses to the wide origin itself. A plain one parses to bytes, widened
        // by W here for comparison.
        EXPECT_EQ(c.origin, c.marked ? parsed.origin : W(parsed.plainOrigin)) << c.origin;
    }
    // Refused: an empty origin, one with an inner zero, any line break even among wide units, and
    // a path at QuarantineWidePathLength units, since three plus the limit minus three leaves no
    // room for a terminator.
    const std::wstring refused[] = {
        L"", std::wstring(L"E:\\a\0b", 6), L"E:\\a\r\nb", L"E:\\\u4e00\nb",
        L"E:\\" + std::wstring(QuarantineWidePathLength - 3, L'a'),
    };
    for (const std::wstring& origin : refused)
        EXPECT_EQ("", MakeQuarantineHeader(origin)) << origin;
}

TEST(QuarantineHeader, ForgedMarkedHeadersAreNoHeaders)
{
    const std::string sig = QuarantineSignature;
    const struct {
        std::string bytes;
        bool header;
    } cases[] = {
        {sig + '\0' + "E:\\\xE4\xB8\x80\r\n", true},
        {sig + "E:\\\xE4\xB8\x80\r\n", true},      // plain form: ANSI bytes, as older files may hold
        {sig + '\0' + "\r\n", false},                  // empty
        {sig + '\0' + "E:\\\xE4\xB8\r\n", false},     // cut sequence
        {sig + '\0' + "E:\\\xC0\x80\r\n", false},     // overlong zero
        {sig + '\0' + "E:\\\xF4\x90\x80\x80\r\n", false}, // beyond U+10FFFF
        {sig + '\0' + "E:\\a" + '\0' + "b\r\n", false}, // a zero inside
        {sig + '\0' + "E:\\a\nb\r\n", false},
        {sig + '\0' + "E:\\a\r", false},
        {sig + '\0' + "E:\\a", false},
        {"tarnwicK" + std::string(1, '\0') + "E:\\a\r\n", false},
    };
    for (const auto& c : cases) {
        QuarantineHeader parsed;
        // A preset length that must survive every refused parse, proving a failed parse writes
        // nothing.
        parsed.length = 77;
        // The marked form's bytes are checked strictly, while the plain form takes whatever bytes
        // an older file holds. Both still need the signature and a closing CR LF.
        EXPECT_EQ(c.header, ParseQuarantineHeader(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                                  c.bytes.size(), &parsed))
            << c.bytes;
        if (!c.header) {
            EXPECT_EQ(77u, parsed.length) << "untouched: " << c.bytes;
        }
    }
}

} // namespace
