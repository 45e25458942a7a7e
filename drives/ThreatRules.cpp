/*
 * Connects the platform-free extension rules to the platform. Static checks pin the rule constants
 * to the platform's values. The classifier asks for a file's attributes once before handing the
 * text to ClassifyPathText. The summary text comes from the string table.
 */
#include "drives/ThreatRules.h"

#include "drives/DrivesRes.h"
#include "framework/Strings.h"

#include <cstring>

// The pure rules carry the platform's values without its headers.
static_assert(AttributeReadOnly == FILE_ATTRIBUTE_READONLY && AttributeHidden == FILE_ATTRIBUTE_HIDDEN &&
                  AttributeSystem == FILE_ATTRIBUTE_SYSTEM && AttributeDirectory == FILE_ATTRIBUTE_DIRECTORY &&
                  AttributeNormal == FILE_ATTRIBUTE_NORMAL && AttributesUnknown == INVALID_FILE_ATTRIBUTES,
              "file attributes differ from the platform's");
static_assert(PlatformPathRoom == MAX_PATH, "path room differs from the platform's");

ExtensionCode ClassifyExtension(const char* path, size_t bufferLength)
{
    if (path == nullptr)
        return ExtNone;
    const size_t length = strnlen(path, bufferLength);
    // strnlen returning the buffer length means no terminator lies inside it: an 8-byte buffer of
    // 8 letters gives 8, and the file system is never asked.
    if (length == bufferLength || length > MaxPathLength)
        return ExtNone;
    return ClassifyPathText(path, length, GetFileAttributesA(path));
}

ExtensionCode ClassifyExtension(const std::string& path)
{
    // The terminator is counted in, so a whole string always finds it; only the MaxPathLength
    // bound can refuse it.
    return ClassifyExtension(path.c_str(), path.size() + 1);
}

std::string ThreatSummaryText(int count)
{
    // Zero takes a string of its own rather than a formatted count.
    if (count == 0)
        return LoadResString(IDS_NO_THREAT_FOUND);
    return FormatResString(IDS_THREATS_FOUND, count);
}
