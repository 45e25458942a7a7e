#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>

namespace {

std::string Environment(const char* name)
{
    char value[2048];
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// "Z:" and the Unix path with backslashes: Z: is the Unix root in every prefix.
std::string WindowsPath(const std::string& unixPath)
{
    std::string path = "Z:" + unixPath;
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Content(const std::string& path)
{
    std::string content;
    return ReadTestFile(path, &content) ? content : "(missing)";
}

int CALLBACK CountFace(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return 1;
}

} // namespace

// Wine links the user's folders to the home folder, and its recycle bin is
// the desktop's: a run of the build must reach neither of the user's own.
TEST(WineRunTest, UserFoldersAreFoldersOfThePrefix)
{
    const struct {
        const char* name;
        int folder;
    } cases[] = {
        {"Desktop", CSIDL_DESKTOPDIRECTORY}, {"Documents", CSIDL_PERSONAL}, {"Music", CSIDL_MYMUSIC},
        {"Pictures", CSIDL_MYPICTURES},      {"Videos", CSIDL_MYVIDEO},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char path[MAX_PATH];
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, c.folder, FALSE));
        // A link to a Unix folder shows as a directory that is a reparse point.
        EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA(path) & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
            << path;
    }
}

TEST(WineRunTest, HomeAndRecycleBinLieInTheBuildFolder)
{
    const std::string build = Environment("WINE_BUILD_DIR");
    ASSERT_FALSE(build.empty());
    // Wine hands the Unix HOME to programs as \??\ and its Windows path.
    EXPECT_TRUE(StartsWith(Environment("WINEHOMEDIR"), "\\??\\" + WindowsPath(build) + "\\")) << Environment("WINEHOMEDIR");
    const std::string data = Environment("XDG_DATA_HOME");
    ASSERT_TRUE(StartsWith(data, build + "/")) << "XDG_DATA_HOME: " << data;

    TempFolder folder;
    const std::string name = "recycled-by-isolation-test.txt";
    ASSERT_TRUE(WriteTestFile(folder / name, "bin"));
    const std::string from = folder / name + '\0'; // the list ends in two NULs
    SHFILEOPSTRUCTA operation = {};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
    ASSERT_EQ(0, SHFileOperationA(&operation));
    const std::string trash = WindowsPath(data) + "\\Trash\\";
    EXPECT_EQ("bin", Content(trash + "files\\" + name));
    DeleteFileA((trash + "files\\" + name).c_str());
    DeleteFileA((trash + "info\\" + name + ".trashinfo").c_str());
}

// Caption buttons are Marlett glyphs and the main window is laid out in
// MS Sans Serif; without Wine's own fonts in the prefix the buttons draw as
// letters and the layout falls back to another face.
TEST(WineRunTest, WinesOwnFontsAreInstalled)
{
    HDC screen = GetDC(nullptr);
    ASSERT_NE(nullptr, screen);
    for (const char* face : {"Marlett", "MS Sans Serif", "Tahoma"}) {
        SCOPED_TRACE(face);
        LOGFONTA font = {};
        font.lfCharSet = DEFAULT_CHARSET;
        lstrcpynA(font.lfFaceName, face, LF_FACESIZE);
        int count = 0;
        EnumFontFamiliesExA(screen, &font, CountFace, reinterpret_cast<LPARAM>(&count), 0);
        EXPECT_GT(count, 0);
    }
    ReleaseDC(nullptr, screen);
}

// The tree holds a link to a folder outside it and a link to a file there,
// made from the Linux side by the script that runs this program.
TEST(TempFolderTest, RemoveTreeNeverFollowsALink)
{
    const std::string tree = Environment("PLUGWARDEN_TEST_TREE");
    const std::string outside = Environment("PLUGWARDEN_TEST_OUTSIDE");
    ASSERT_FALSE(tree.empty());
    ASSERT_FALSE(outside.empty());
    ASSERT_EQ("keep\n", Content(tree + "\\folder-link\\kept.txt")) << "the links are not in place";

    RemoveTree(tree);

    EXPECT_FALSE(Exists(tree + "\\inner\\own.txt")) << "the tree's own file is left";
    EXPECT_EQ("keep\n", Content(outside + "\\kept.txt"));
    EXPECT_EQ("keep\n", Content(outside + "\\sub\\kept.txt"));
}

TEST(TempFolderTest, MakeTempFolderGivesUpWhenNoFolderCanBeMade)
{
    TempFolder folder;
    ASSERT_TRUE(WriteTestFile(folder / "file", ""));
    const struct {
        const char* name;
        std::string base;
    } cases[] = {
        {"missing base", folder / "missing\\"},
        {"base is a file", folder / "file\\"},
        {"invalid name", folder / "bad|name\\"},
        {"too long", folder.Path() + std::string(MAX_PATH, 'x') + "\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = "unchanged";
        EXPECT_FALSE(MakeTempFolder(c.base, &path));
        EXPECT_EQ("unchanged", path);
    }
}
