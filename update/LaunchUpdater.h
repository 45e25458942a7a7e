// Handing over to the updater program, which replaces the main program's
// files and starts it again.
#pragma once

#include <string>

// The updater's file name in the program folder.
extern const char UpdaterFileName[];

// The updater's command line: its full path in quotes (a folder such as
// "C:\Program Files\..." holds spaces), the product, `version` and `url`.
std::string UpdaterCommandLine(const std::string& programFolder, const std::string& version, const std::string& url);

// Starts the updater in `programFolder` for the product at `version`; true
// when the process was created.
bool StartUpdater(const std::string& programFolder, const std::string& version, const std::string& url);

// Tells the user the program will quit, then starts the updater from
// `programFolder` with the own version and `url`; says "Update program not
// found!" and returns false when it cannot be started.
bool LaunchUpdaterFrom(const std::string& programFolder, const std::string& url);
// LaunchUpdaterFrom the program folder with the update URL of the string table.
bool LaunchUpdater();
