// The whole-drive walk of the drive scan: every file below a root, judged by
// the deep-scan rule. It touches no window; what it finds goes to a callback.
// Names are wide text as the file system lists them, whatever their letters.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// The prefix that makes the file system take a path verbatim.
constexpr wchar_t VerbatimPrefix[] = L"\\\\?\\";

// The longest search pattern the wide calls take, in its verbatim form and
// without the terminator: their counted strings hold 32767 characters at most.
// It is what bounds the walk's depth.
constexpr size_t WalkPatternLimit = 32767 - 1;

// Whether the walk enters a folder with these attributes. Folders that carry
// the reparse-point attribute (links, junctions) are never entered, so the
// walk cannot loop through them; any other folder is entered however deep it
// lies, as long as its path fits the calls.
bool IsFolderToEnter(DWORD attributes);

// Whether a name can only be reached through a verbatim path: ordinary paths
// drop a trailing dot or space, so such a folder cannot be listed through them.
bool NeedsVerbatimPath(const wchar_t* name);

// The path of `name` in `folder` (which ends in a backslash) as the walk
// reports it: the verbatim form once `name` or a folder above it needs it,
// else the ordinary form, however long.
std::wstring JoinWalkPath(const std::wstring& folder, const wchar_t* name);

// The search pattern "<folder>*" in the form the wide calls take (a long
// path through "\\?\") in `pattern`; false, leaving it untouched, when it would
// be longer than WalkPatternLimit. "*" lists what "*.*" lists, without matching
// every entry's short name against a dot.
bool MakeSearchPattern(const std::wstring& folder, std::wstring* pattern);

// Walks every folder below `root` ("E:\\") depth first, the folders found last
// first, and calls `onThreat` with the full path of each file the deep-scan
// rule marks (as JoinWalkPath makes it). Reads `running` before every entry
// and every folder, so a stop ends the walk within one entry. Returns the
// number of threats reported.
size_t WalkDrive(const std::wstring& root, const std::atomic<bool>& running,
                 const std::function<void(const std::wstring& path)>& onThreat);
