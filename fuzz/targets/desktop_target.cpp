// The desktop fallback of a restore, from a forged origin: the file lands in
// the desktop folder itself, under the origin's own file name, or nowhere.
#include "FuzzInput.h"

#include "quarantine/QuarantineRules.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = SplitAtZero(data, size, 2);
    const std::string desktop = CText(parts[0]);
    const std::string origin = CText(parts[1]);

    char target[QuarantinePathLength];
    std::memset(target, 0x5C, sizeof target);
    if (!MakeDesktopTarget(desktop.c_str(), origin.c_str(), target)) {
        for (char c : target)
            Require(c == 0x5C, "a refusal writes nothing");
        return 0;
    }
    const std::string made = target;
    Require(made.size() < QuarantinePathLength, "fits the path buffer");
    Require(made.compare(0, desktop.size(), desktop) == 0, "in the desktop folder");
    std::string name = made.substr(desktop.size());
    if (desktop.back() != '\\') {
        Require(!name.empty() && name[0] == '\\', "after one separator");
        name.erase(0, 1);
    }
    Require(name == origin.substr(origin.rfind('\\') + 1), "under the origin's own name");
    Require(IsPlainFileName(name.c_str()), "a name of the folder itself");
    return 0;
}
