/*
 * Builds the Unicode test names and the deep or long folder trees for the panel tests, and wraps
 * the wide file calls they use. Every helper that takes a path passes it through LongPathForm
 * before the call, so the folders from MakeDeepFolder and MakeLongFolder can be made, probed, held
 * open and removed with the same functions. RemoveWideTree deletes a tree depth first, emptying
 * each folder before removing it. ListTexts and Printable turn a list control's wide cell texts
 * into values a check can compare and print.
 */
#include "HostileNames.h"

#include "framework/WideText.h"

#include <commctrl.h>

std::vector<HostileName> HostileNames(const std::wstring& extension)
{
    return {
        {"CJK", L"x\u4e00" + extension},
        {"Cyrillic", L"\u041f\u0430\u043f\u043a\u0430" + extension},
        {"right-to-left override", L"photo\u202egpj" + extension},
        {"no-break space", L"a\u00a0b" + extension},
        {"Hangul filler", L"\u3164" + extension},
        {"blank Braille pattern", L"\u2800" + extension},
        {"emoji", L"\U0001F600" + extension},
    };
}

std::wstring MakeDeepFolder(const std::wstring& base, int depth)
{
    std::wstring folder = base;
    for (int level = 0; level < depth; ++level) {
        folder += L"d\\";
        // A level that already exists also fails here, because CreateDirectoryW does not accept an
        // existing folder; the levels made before it are left in place.
        if (!MakeFolder(folder))
            return std::wstring();
    }
    return folder;
}

std::wstring MakeLongFolder(const std::wstring& base)
{
    const std::wstring folder = base + std::wstring(200, L'f') + L"\\";
    return MakeFolder(folder) ? folder : std::wstring();
}

bool MakeFolder(const std::wstring& path)
{
    return CreateDirectoryW(LongPathForm(path).c_str(), nullptr) != FALSE;
}

bool MakeFile(const std::wstring& path, DWORD attributes, const std::string& content)
{
    HANDLE file = CreateFileW(LongPathForm(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    // The handle is closed before the result is read, so it is released on a failed write too.
    // Empty content writes nothing and still counts as success.
    CloseHandle(file);
    return wrote && written == content.size();
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(LongPathForm(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

HANDLE HoldOpen(const std::wstring& path)
{
    return CreateFileW(LongPathForm(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

void RemoveWideTree(const std::wstring& folder)
{
    std::wstring root = folder;
    if (root.empty())
        return;
    if (root.back() != L'\\')
        root += L'\\';
    const DWORD attributes = GetFileAttributesW(LongPathForm(root).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return;
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(LongPathForm(root + L"*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = root + name;
            // Links are skipped, so a folder holding one is never emptied, and RemoveDirectoryW
            // fails for it and for every folder above it.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                continue;
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                RemoveWideTree(path);
            } else {
                // The attributes are cleared first because DeleteFileW refuses a read-only file.
                SetFileAttributesW(LongPathForm(path).c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(LongPathForm(path).c_str());
            }
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(LongPathForm(root).c_str());
}

std::vector<std::wstring> ListTexts(HWND list, int column)
{
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::wstring text(1024, L'\0');
        LVITEMW item = {};
        item.iSubItem = column;
        item.pszText = &text[0];
        item.cchTextMax = static_cast<int>(text.size());
        // The row goes in wParam. The reply is the number of characters copied, which trims the
        // unused tail of the 1024-character buffer; longer texts come back cut short.
        const auto length = static_cast<size_t>(SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
        text.resize(length);
        texts.push_back(text);
    }
    return texts;
}

std::string Printable(const std::wstring& text)
{
    std::string utf8;
    return Utf8FromWide(text, &utf8) ? utf8 : std::string("(not UTF-16)");
}
