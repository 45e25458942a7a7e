// Which file a FILE value of "update.ini" may write: a pure rule on text from
// the server, free of windows.h. The updater runs as administrator.
#pragma once

#include <string>

// The local file name of an object path: the text after its last "/".
std::string LocalFileName(const std::string& object);

// A name that can only name a file of the program folder: not empty, no
// path separator, drive colon or wildcard, no control character, no trailing
// dot or blank (the platform would drop them), not "." or "..", not a device
// (CON, NUL, COM1, ... with or without extension), not "update.ini".
bool IsPlainFileName(const std::string& name);
