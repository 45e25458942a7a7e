// The whole-drive walk of the drive scan: every file below a root, judged by
// the deep-scan rule. It touches no window; what it finds goes to a callback.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// The deepest folder level the walk enters (the root is level 0). Folders
// that carry the reparse-point attribute are never entered; the cap is the
// second guard against a loop the attribute does not show.
constexpr int WalkDepthLimit = 64;

// The prefix that makes the file system take a path verbatim.
constexpr char VerbatimPrefix[] = "\\\\?\\";

// Whether the walk enters a folder found at `depth` (1 for a folder in the
// root) with these attributes.
bool IsFolderToEnter(DWORD attributes, int depth);

// Whether a name can only be reached through a verbatim path: ordinary paths
// drop a trailing dot or space, so such a folder cannot be listed through them.
bool NeedsVerbatimPath(const char* name);

// The path of `name` in `folder` (which ends in a backslash) as the walk
// uses it: the verbatim form once `name` or a folder above it needs it.
std::string JoinWalkPath(const std::string& folder, const char* name);

// The search pattern "<folder>*" in `pattern`; false, leaving it untouched,
// when it would be longer than the file system's ANSI calls take. "*" lists
// what "*.*" lists, without matching every entry's short name against a dot.
bool MakeSearchPattern(const std::string& folder, std::string* pattern);

// Walks every folder below `root` ("E:\\") depth first, the folders found last
// first, and calls `onThreat` with the full path of each file the deep-scan
// rule marks. Reads `running` before every entry and every folder, so a stop
// ends the walk within one entry. Returns the number of threats reported.
size_t WalkDrive(const std::string& root, const std::atomic<bool>& running,
                 const std::function<void(const std::string& path)>& onThreat);
