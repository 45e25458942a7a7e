// One target of the console scanner, judged as the main program judges it:
// the root rule on the folder's own entries (as the resident shield), or the
// deep-scan rule on every folder below it (the drive scan's walk).
#pragma once

#include "scanner/ScanReport.h"

#include <functional>
#include <string>

enum class ScanFolderResult {
    Scanned,
    Missing,    // no such drive or folder
    NotAFolder, // a file
    Unreadable, // there, but its entries cannot be listed
};

// Scans `root` (ending in a backslash) and calls `onThreat` with each threat's
// full path and verdict. Nothing is reported unless the folder can be listed.
// Both rules list with wide calls, so every name is judged and reported as it
// is; the deep scan goes through the drive scan's walk.
ScanFolderResult ScanFolder(const std::wstring& root, bool deep,
                            const std::function<void(const std::wstring& path, Verdict verdict)>& onThreat);
