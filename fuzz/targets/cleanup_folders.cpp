// The disk cleanup's folder rules on hostile path texts: a path below a folder
// begins with that folder and one backslash and has no "." or ".." parts, the
// folder itself is within but not below, a sweepable folder is a full path
// that holds no protected folder, and a reported path's plain form is a drive
// or share path taken from its end.
#include "FuzzInput.h"

#include "panels/system/CleanupRules.h"

namespace {

char Folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool StartsWithNoCase(const std::string& text, const std::string& start)
{
    if (text.size() < start.size())
        return false;
    for (size_t i = 0; i < start.size(); ++i) {
        if (Folded(text[i]) != Folded(start[i]))
            return false;
    }
    return true;
}

std::string Trimmed(const std::string& path)
{
    return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = SplitAtZero(data, size, 3);
    const std::string& path = parts[0];
    const std::string& folder = parts[1];

    const bool within = IsWithinFolder(path, folder);
    const bool below = IsBelowFolder(path, folder);
    Require(!below || within, "below a folder is within it");
    if (within) {
        const std::string base = Trimmed(folder);
        Require(!base.empty() && StartsWithNoCase(path, base), "a path within a folder begins with it");
        Require(path.find("\\..\\") == std::string::npos && path.find("\\.\\") == std::string::npos,
                "no dot parts within a folder");
        if (below)
            Require(path.size() > base.size() + 1 && path[base.size()] == '\\', "below means one separator more");
        else
            Require(Trimmed(path).size() == base.size(), "within but not below is the folder itself");
    }
    Require(IsInSweepPlace(path, {folder}) == within, "a place is a folder the path lies within");
    Require(!IsInSweepPlace(path, {}), "no places, no sweep");

    const std::vector<std::string> kept = {parts[2]};
    if (IsSweepableFolder(folder, kept)) {
        Require(folder.size() >= 4 && folder.back() == '\\', "a sweepable folder ends in a backslash");
        Require(folder.find("\\..\\") == std::string::npos, "a sweepable folder has no parent parts");
        Require(folder[1] == ':' || (folder[0] == '\\' && folder[1] == '\\'), "a sweepable folder is a full path");
        Require(kept[0].empty() || kept[0].size() < folder.size() || !StartsWithNoCase(kept[0], folder),
                "a sweepable folder holds no protected folder");
    }

    const std::string plain = PlainFinalPath(path);
    if (!plain.empty()) {
        Require(path.compare(0, 4, "\\\\?\\") == 0, "only reported paths have a plain form");
        Require(path.size() > plain.size() && path.compare(path.size() - (plain.size() - 2), std::string::npos,
                                                           plain, 2, std::string::npos) == 0,
                "the plain form is the reported path's end");
        Require(plain[1] == ':' || plain.compare(0, 2, "\\\\") == 0, "a drive or share path");
    }
    return 0;
}
