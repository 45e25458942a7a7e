// The component list of "update.ini" and what may be written from it. The
// updater runs as administrator: a FILE value decides which file it writes.
#pragma once

#include <string>
#include <vector>

struct Component {
    std::string object;    // path on the server (the FILE value)
    std::string fileName;  // the local name: the text after the last "/"
    std::string sha256;    // SHA256_n, empty when absent
};

// The local file name of an object path: the text after its last "/".
std::string LocalFileName(const std::string& object);

// A name that can only name a file of the program folder: not empty, no
// path separator, drive colon or wildcard, no control character, no trailing
// dot or blank (the platform would drop them), not "." or "..", not a device
// (CON, NUL, COM1, ... with or without extension), not "update.ini".
bool IsPlainFileName(const std::string& name);

enum class ComponentListResult { Ready, NotPlainFileName, BadChecksumText };

// Reads FILE0, FILE1, ... of `section` up to the first missing or empty key,
// with each SHA256_n. Every entry is checked before anything is downloaded;
// `offending` gets the FILE value of the first bad one.
ComponentListResult ReadComponentList(const std::string& iniPath, const std::string& section,
                                      std::vector<Component>* components, std::string* offending);
