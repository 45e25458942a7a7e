// The disk cleanup: the files of the cookies, recent-documents and temporary
// folders, the browser's URL cache. Its rules are in CleanupRules.h.
//
// The folders to sweep are named by the user's environment and registry,
// which any program of the user can change, and the cleanup runs elevated: a
// folder is swept only where the system's own paths say the user's temporary
// and browser folders are, with no link on the way, and each file is deleted
// through a handle that has been checked to lie inside the swept folder.
#pragma once

#include "panels/system/RepairRows.h"

#include <functional>
#include <string>
#include <vector>

// The places a sweep may empty, as full paths (UTF-8, no trailing backslash):
// the user's temporary folders and the Windows one, and the browser's cache,
// cookie and recent-documents folders, each at its fixed place below the
// profile folder the system records for the user.
std::vector<std::string> SweepPlaces();
// The folders swept: cookies, recent documents and the temporary folder, each
// with a trailing backslash. A folder is left out when it cannot be found,
// when the sweep must never touch it (ProtectedFolders), when a link lies on
// its way, or when it does not lie in one of `places`.
std::vector<std::string> CleanupFolders(const std::vector<std::string>& places);
std::vector<std::string> CleanupFolders();
// The folders no sweep may empty or contain: the profile, Windows and system
// folders, with trailing backslashes.
std::vector<std::string> ProtectedFolders();
// `path` made absolute, in its long form where it exists, with a trailing
// backslash; empty when it cannot be.
std::string NormalizeFolder(const std::string& path);

// Called with a path just before the sweep opens it: each folder below the
// swept one before it is listed, each file before it is deleted. Tests change
// the folder there, as another program could at any moment.
using SweepStep = std::function<void(const std::string& path)>;
// Deletes every file below `folder` (trailing backslash), depth first, and
// reports one row per file. Nothing is swept when the folder itself is a link
// or a link lies on its way. Links below it are neither entered nor deleted,
// nor is anything whose final path, at the moment it is deleted, lies outside
// the folder; folders stay.
void SweepFolder(const std::string& folder, const RepairRowSink& report, const SweepStep& beforeOpen = nullptr);
// Deletes every entry of the browser's URL cache and reports one row per entry.
void ClearBrowserCache(const RepairRowSink& report);
