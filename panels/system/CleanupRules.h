// The rules of the disk cleanup, free of windows.h: which folders a sweep may
// empty and which paths still lie inside the folder being swept. The folders
// come from the user's environment and registry, which any program of the
// user can change, and the cleanup runs elevated.
#pragma once

#include <string>
#include <vector>

// By path text only: false for an empty or relative path, a path with "." or
// ".." parts, a drive or share root, and a folder that is or contains one of
// `protectedFolders` (all with trailing backslashes, compared without regard
// to case).
bool IsSweepableFolder(const std::string& folder, const std::vector<std::string>& protectedFolders);

// The plain form of a path the system reports for a handle: "\\?\C:\x" gives
// "C:\x", "\\?\UNC\server\share\x" gives "\\server\share\x"; empty for any
// other text.
std::string PlainFinalPath(const std::string& finalPath);

// True when `path` is `folder` itself or lies below it, both given as full
// paths with or without a trailing backslash. Letters match regardless of
// ASCII case; any other byte must be equal. A path with "." or ".." parts, or
// an empty one, is never inside.
bool IsWithinFolder(const std::string& path, const std::string& folder);
// The same, strictly below: `folder` itself is not.
bool IsBelowFolder(const std::string& path, const std::string& folder);

// True when `folder` is one of `places` or lies below one of them.
bool IsInSweepPlace(const std::string& folder, const std::vector<std::string>& places);
