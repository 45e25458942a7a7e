// The console scanner's command line: options and targets, judged without
// touching the file system.
#pragma once

#include <string>
#include <vector>

struct ScanOptions {
    bool deep = false;       // every folder by the deep-scan rule, not the root rule
    bool quarantine = false; // move each threat into the quarantine
    bool json = false;       // one JSON document instead of lines
    bool help = false;       // "/?": the usage text only
    // Folders to scan, each ending in a backslash; empty: every USB drive.
    std::vector<std::string> roots;
};

enum class ArgumentError {
    None,
    UnknownOption, // a "/" word that is not an option
    EmptyTarget,   // an argument with no text
};

// Reads the arguments after the program name. Options are case-insensitive
// and may stand anywhere; "/?" anywhere asks for the usage whatever else is
// given. A target "E:" is the drive's root "E:\"; any other target is a folder,
// given a trailing backslash when it has none; a final '/' or '"' becomes one
// ("C:\My Folder\" reaches the program as C:\My Folder"). On an error
// `options` is left untouched and `offending` holds the argument.
ArgumentError ParseScanArguments(const std::vector<std::string>& arguments, ScanOptions* options,
                                 std::string* offending);
