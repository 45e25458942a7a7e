/*
 * Builds a shell link through COM, pointing at either a path or an IDList, and saves it to disk.
 * The ANSI wrapper only widens its strings and forwards them.
 */
#include "support/Shortcut.h"

#include "framework/Strings.h"

#include <objbase.h>
#include <shobjidl.h>

bool SaveShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments,
                  PCIDLIST_ABSOLUTE idList)
{
    // S_FALSE (COM already initialised on this thread) also counts as success and must be balanced
    // by CoUninitialize; a failed call, such as a mode clash, is not undone.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool saved = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = nullptr;
        // When an IDList is given, target is ignored.
        const bool set = idList != nullptr ? SUCCEEDED(link->SetIDList(idList)) : SUCCEEDED(link->SetPath(target.c_str()));
        if (set && SUCCEEDED(link->SetArguments(arguments.c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            saved = SUCCEEDED(file->Save(path.c_str(), TRUE));
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return saved;
}

bool MakeShortcut(const std::string& path, const std::string& target, const std::string& arguments)
{
    return SaveShortcut(WideFromAnsi(path), WideFromAnsi(target), WideFromAnsi(arguments));
}
