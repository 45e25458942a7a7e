// The pure rules of the update hand-over, free of windows.h: the names both
// programs agree on, the updater's command line, and when a server version
// counts as newer.
#pragma once

#include <string>

// The name of the update description in the program folder.
extern const char UpdateIniName[];
// The section of "update.ini" that describes the main program.
extern const char ProductSection[];
// The updater's file name in the program folder.
extern const char UpdaterFileName[];

// The updater's command line: its full path in quotes (a folder such as
// "C:\Program Files\..." holds spaces), the product, `version` and `url`.
std::string UpdaterCommandLine(const std::string& programFolder, const std::string& version, const std::string& url);

// A version text: decimal numbers of any length separated by single dots
// ("5.0.0.80"), nothing else, not even blanks.
bool IsVersionText(const std::string& text);

// True only when both texts are version texts and the server's is strictly
// higher, number by number from the left, as numbers ("5.0.0.100" is above
// "5.0.0.99"; leading zeros and missing trailing numbers count as 0). An
// equal, lower or malformed version is never newer: an old description
// replayed by someone on the way never moves a user back.
bool IsNewerVersion(const std::string& serverVersion, const std::string& ownVersion);
