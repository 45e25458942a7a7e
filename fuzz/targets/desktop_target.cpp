// The desktop fallback of a restore, from a forged origin: the file lands in
// the desktop folder itself, under the origin's own file name, or nowhere.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = SplitAtZero(data, size, 2);
    const std::string desktopBytes = CText(parts[0]);
    const std::string originBytes = CText(parts[1]);
    const std::wstring desktop(desktopBytes.begin(), desktopBytes.end());
    const std::wstring origin(originBytes.begin(), originBytes.end());

    std::wstring target = L"untouched";
    if (!MakeDesktopTarget(desktop, origin.c_str(), &target)) {
        Require(target == L"untouched", "a refusal writes nothing");
        return 0;
    }
    const std::wstring& made = target;
    Require(made.size() < QuarantineWidePathLength, "fits the path room");
    Require(made.compare(0, desktop.size(), desktop) == 0, "in the desktop folder");
    std::wstring name = made.substr(desktop.size());
    if (desktop.back() != L'\\') {
        Require(!name.empty() && name[0] == L'\\', "after one separator");
        name.erase(0, 1);
    }
    Require(name == origin.substr(origin.rfind(L'\\') + 1), "under the origin's own name");
    Require(IsPlainFileName(name.c_str()), "a name of the folder itself");
    return 0;
}
