// The disk cleanup: the files of the cookies, recent-documents and temporary
// folders, the browser's URL cache. Its rules are in CleanupRules.h.
#pragma once

#include "panels/system/RepairRows.h"

#include <string>
#include <vector>

// The folders swept: cookies, recent documents and the temporary folder, each
// with a trailing backslash; a folder that cannot be found or that the sweep
// must never touch is left out.
std::vector<std::string> CleanupFolders();
// The folders no sweep may empty or contain: the profile, Windows and system
// folders, with trailing backslashes.
std::vector<std::string> ProtectedFolders();
// `path` made absolute, in its long form where it exists, with a trailing
// backslash; empty when it cannot be.
std::string NormalizeFolder(const std::string& path);
// Deletes every file below `folder` (trailing backslash), depth first, and
// reports one row per file. Links are neither entered nor deleted; folders stay.
void SweepFolder(const std::string& folder, const RepairRowSink& report);
// Deletes every entry of the browser's URL cache and reports one row per entry.
void ClearBrowserCache(const RepairRowSink& report);
