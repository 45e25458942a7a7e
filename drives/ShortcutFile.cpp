#include "drives/ShortcutFile.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <vector>

bool ReadShortcut(const std::string& path, std::string& target, std::string& arguments)
{
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (wideLength <= 0)
        return false;
    std::vector<wchar_t> widePath(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, widePath.data(), wideLength);

    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool read = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(widePath.data(), STGM_READ))) {
            // A text that fills its buffer may have been cut: such a shortcut
            // is refused and judged by its name.
            std::vector<char> targetText(MAX_PATH + 1, '\0');
            std::vector<char> args(32768, '\0');
            if (SUCCEEDED(link->GetPath(targetText.data(), static_cast<int>(targetText.size()), nullptr, SLGP_RAWPATH)) &&
                SUCCEEDED(link->GetArguments(args.data(), static_cast<int>(args.size())))) {
                target = targetText.data();
                arguments = args.data();
                read = target.size() < MAX_PATH && arguments.size() + 1 < args.size();
            }
        }
        file->Release();
    }
    link->Release();
    return read;
}
