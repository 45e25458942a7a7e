// USB sticks as malware leaves them, laid out on a drive of the prefix for the
// end-to-end tests and the demo program. Each returns false with the step that
// failed in `failure`.
#pragma once

#include <map>
#include <string>

// `root` ("R:\\") holds an autorun.inf naming setup.exe, that setup.exe
// hidden, and a visible readme.txt.
bool PlantAutorunProgram(const std::string& root, std::string* failure);

// `root` ("V:\\") as a shortcut worm leaves it: the user's folders Photos and
// Work hidden (hidden + system) beside shortcuts of their names that run the
// hidden script x.vbe and then open the folder, a folder named with a
// no-break space, an ordinary shortcut (Notepad.lnk) and the drive's own
// hidden System Volume Information. `userFiles` gets the files inside the
// folders and their content.
bool PlantShortcutWorm(const std::string& root, std::map<std::string, std::string>* userFiles, std::string* failure);
