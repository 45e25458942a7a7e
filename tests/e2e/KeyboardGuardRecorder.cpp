// Loaded by the real Plugwarden.exe in place of its skin engine (SkinLoad.dll
// beside the program): the keyboard guard's test and benchmark see through it
// what the program does. It answers the program's LockWorkStation calls
// itself (the program's import is pointed here), and records, one line each
// in keyboard-calls.txt beside itself and in the order they happen:
//   patched                      the import was pointed here
//   lock <performance counter>   a LockWorkStation call
//   window <class>               a top-level window made on the UI thread
#include "support/RecordBeside.h"

#include <windows.h>

#include <cstring>
#include <string>

namespace {

void Record(const std::string& line)
{
    RecordBeside("keyboard-calls.txt", line);
}

BOOL WINAPI RecordedLockWorkStation()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    Record("lock " + std::to_string(now.QuadPart));
    return TRUE;
}

// Points the import `function` of `dll` in `module` at `replacement`.
bool PatchImport(HMODULE module, const char* dll, const char* function, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return false;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name != 0;
         ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0)
            continue;
        const DWORD namesAt = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + namesAt);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection))
                return false;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK RecordWindows(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        const CREATESTRUCTA* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if ((create->style & WS_CHILD) == 0) {
            char className[64] = {};
            GetClassNameA(reinterpret_cast<HWND>(wParam), className, sizeof className);
            Record(std::string("window ") + className);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

extern "C" __declspec(dllexport) void __cdecl InitSkinLoad(unsigned threadId)
{
    if (PatchImport(GetModuleHandleA(nullptr), "user32.dll", "LockWorkStation",
                    reinterpret_cast<void*>(&RecordedLockWorkStation)))
        Record("patched");
    SetWindowsHookExA(WH_CBT, RecordWindows, nullptr, threadId);
}

extern "C" __declspec(dllexport) void __cdecl LoadSkin(const char*) {}

extern "C" __declspec(dllexport) void __cdecl ExitSkin() {}
