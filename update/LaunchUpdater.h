// Handing over to the updater program, which replaces the main program's
// files and starts it again.
#pragma once

#include "update/UpdateRules.h"

#include <string>

// Starts the updater in `programFolder` for the product at `version`; true
// when the process was created.
bool StartUpdater(const std::string& programFolder, const std::string& version, const std::string& url);

// Tells the user the program will quit, then starts the updater from
// `programFolder` with the own version and `url`; says "Update program not
// found!" and returns false when it cannot be started.
bool LaunchUpdaterFrom(const std::string& programFolder, const std::string& url);
// LaunchUpdaterFrom the program folder with the update URL of the string table.
bool LaunchUpdater();
