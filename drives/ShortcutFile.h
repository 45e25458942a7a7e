// Reading a shortcut file; the rules that judge it are in Shortcuts.h.
#pragma once

#include "drives/Shortcuts.h"

#include <string>

struct IClassFactory;

// Reads what a shortcut starts, as the rule needs it: a target that is only an
// IDList is resolved through the IDList; a link that cannot be loaded, texts
// that do not fit and an IDList of no file-system object are said so, never
// read as an empty target. The calling thread must have COM initialised.
ShortcutFacts ReadShortcutFacts(const std::wstring& path);

// The same for the shortcuts of one root, read one after another on the
// thread that made the reader (with COM initialised): the shell's link object
// is looked up once, and each file still gets a link object of its own, so
// that nothing of one shortcut is ever read as another's.
class CShortcutReader {
public:
    CShortcutReader();
    ~CShortcutReader();
    CShortcutReader(const CShortcutReader&) = delete;
    CShortcutReader& operator=(const CShortcutReader&) = delete;

    ShortcutFacts Read(const std::wstring& path) const;

private:
    IClassFactory* m_factory = nullptr;
};
