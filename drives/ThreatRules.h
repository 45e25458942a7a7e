// How a file is judged: by its name's extension and its attributes only. The
// rules on texts are in ExtensionRules.h; here is what asks the platform.
#pragma once

#include "drives/ExtensionRules.h"

#include <windows.h>

#include <cstddef>
#include <string>

// Reads the attributes of `path` once and classifies it. `path` lies in a
// buffer of `bufferLength` bytes; a path with no terminator inside the buffer,
// or longer than MaxPathLength, is not classified (0) and the file system is
// not asked.
ExtensionCode ClassifyExtension(const char* path, size_t bufferLength);
ExtensionCode ClassifyExtension(const std::string& path);
template <size_t N>
ExtensionCode ClassifyExtension(const char (&path)[N])
{
    return ClassifyExtension(path, N);
}

// "No threat found" or "<count> threats found", from the string table.
std::string ThreatSummaryText(int count);
