// The component list of "update.ini" and what may be written from it. The
// updater runs as administrator: a FILE value decides which file it writes.
#pragma once

#include "update/ComponentNames.h"

#include <string>
#include <vector>

struct Component {
    std::string object;    // path on the server (the FILE value)
    std::string fileName;  // the local name: the text after the last "/"
    std::string sha256;    // SHA256_n
};

enum class ComponentListResult { Ready, NotPlainFileName, MissingChecksum, BadChecksumText };

// Reads FILE0, FILE1, ... of `section` up to the first missing or empty key,
// with each SHA256_n. Every entry is checked before anything is downloaded,
// and each needs its SHA256_n: the signed description binds a component only
// through its hash. `offending` gets the FILE value of the first bad one.
ComponentListResult ReadComponentList(const std::string& iniPath, const std::string& section,
                                      std::vector<Component>* components, std::string* offending);
