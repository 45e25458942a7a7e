// Reading "update.ini", the update description both programs download.
#pragma once

#include "update/UpdateRules.h"

#include <string>

// The value of `key` in `section` of the profile file `path`, `fallback` when
// it is missing. Read in full whatever its length: a value is never cut.
std::string ReadProfileText(const std::string& path, const std::string& section, const std::string& key,
                            const std::string& fallback);
