// Reading a shortcut file; the rules that judge it are in Shortcuts.h.
#pragma once

#include "drives/Shortcuts.h"

#include <string>

// Reads what a shortcut starts, as the rule needs it: a target that is only an
// IDList is resolved through the IDList; a link that cannot be loaded, texts
// that do not fit and an IDList of no file-system object are said so, never
// read as an empty target. The calling thread must have COM initialised.
ShortcutFacts ReadShortcutFacts(const std::wstring& path);
