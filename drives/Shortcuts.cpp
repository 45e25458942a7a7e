#include "drives/Shortcuts.h"

#include "drives/ExtensionRules.h"

#include <vector>

namespace {

// Programs that run whatever text or script they are handed: a shortcut on a
// stick has no honest reason to start one of them.
const char* const Interpreters[] = {
    "cmd",      "command",    "wscript",     "cscript",  "powershell", "powershell_ise", "pwsh",
    "mshta",    "rundll32",   "regsvr32",    "msiexec",  "wmic",       "certutil",       "bitsadmin",
    "schtasks", "forfiles",   "hh",          "msbuild",  "installutil", "cmstp",         "bash",
    "wsl",      "conhost",    "pcalua",      "scriptrunner",
};

// The rules read ANSI text from old callers and wide text from the file
// system; one body of each, over the character type.
template <class Char>
Char LowerAscii(Char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Text>
Text Lower(Text text)
{
    for (auto& c : text)
        c = LowerAscii(c);
    return text;
}

template <class Text>
bool SameNoCase(const Text& a, const Text& b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

template <class Char>
bool IsBlank(Char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Without surrounding blanks and quotes.
template <class Text>
Text Bare(const Text& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (IsBlank(text[begin]) || text[begin] == '"'))
        ++begin;
    while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '"'))
        --end;
    return text.substr(begin, end - begin);
}

template <class Text>
bool StartsWithAscii(const Text& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
        if (i >= text.size() || LowerAscii(text[i]) != static_cast<typename Text::value_type>(prefix[i]))
            return false;
    return true;
}

template <class Text>
bool EqualsAscii(const Text& text, const char* ascii)
{
    return StartsWithAscii(text, ascii) && text.size() == std::char_traits<char>::length(ascii);
}

template <class Text>
size_t LastSeparator(const Text& path)
{
    for (size_t i = path.size(); i > 0; --i)
        if (path[i - 1] == '\\' || path[i - 1] == '/')
            return i - 1;
    return Text::npos;
}

// The program a target starts, lower case, without folder and extension.
template <class Text>
Text ProgramName(const Text& target)
{
    const Text path = Lower(Bare(target));
    const size_t slash = LastSeparator(path);
    Text name = slash == Text::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != Text::npos && dot > 0)
        name.erase(dot);
    return name;
}

template <class Text>
bool IsInterpreter(const Text& target)
{
    if (StartsWithAscii(Bare(target), "%comspec%"))
        return true;
    const Text name = ProgramName(target);
    for (const char* interpreter : Interpreters)
        if (EqualsAscii(name, interpreter))
            return true;
    return false;
}

template <class Text>
bool HasDriveLetter(const Text& path)
{
    return path.size() >= 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
}

// A path on the shortcut's own drive: relative, below the current root, or
// on the same letter. Environment variables and network paths lead elsewhere.
template <class Text, class Char>
bool IsOnDrive(const Text& text, Char driveLetter)
{
    const Text path = Bare(text);
    if (path.empty() || path[0] == '%')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return LowerAscii(path[0]) == LowerAscii(driveLetter);
    return !StartsWithAscii(path, "\\\\") && !StartsWithAscii(path, "//");
}

// The words of a command line, quoted words kept whole.
template <class Text>
std::vector<Text> Words(const Text& text)
{
    std::vector<Text> words;
    Text word;
    bool quoted = false;
    for (auto c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && (IsBlank(c) || c == '&' || c == '|')) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Whether a path's file name is that of a program or script. Only the name's
// own characters count, so a long path or characters outside ASCII elsewhere
// do not hide it; a character outside ASCII stands in as '_', which no
// extension of the threat table holds.
template <class Text>
bool NamesProgramOrScript(const Text& path)
{
    const size_t slash = LastSeparator(path);
    std::string name;
    for (size_t i = slash == Text::npos ? 0 : slash + 1; i < path.size(); ++i) {
        const auto c = path[i];
        name += c > 0 && c < 0x80 ? static_cast<char>(c) : '_';
    }
    return !name.empty() && ClassifyPathText(name.c_str(), name.size(), AttributeNormal) != ExtNone;
}

template <class Text>
bool IsPathWord(const Text& word)
{
    return LastSeparator(word) != Text::npos || HasDriveLetter(word);
}

// An argument naming a program or script file on the stick itself.
template <class Text, class Char>
bool StartsFileOnDrive(const Text& arguments, Char driveLetter)
{
    for (const Text& word : Words(arguments))
        if (IsPathWord(word) && IsOnDrive(word, driveLetter) && NamesProgramOrScript(word))
            return true;
    return false;
}

// The first name below the root of a path, "" when there is none: "Photos"
// for "E:\Photos\a.jpg", "\Photos", "Photos\a.jpg" or "..\Photos".
std::wstring FirstNameBelowRoot(const std::wstring& text)
{
    std::wstring path = Bare(text);
    if (HasDriveLetter(path))
        path.erase(0, 2);
    for (;;) {
        if (!path.empty() && (path[0] == '\\' || path[0] == '/'))
            path.erase(0, 1);
        else if (path.compare(0, 3, L"..\\") == 0 || path.compare(0, 3, L"../") == 0 || path.compare(0, 3, L".\\") == 0)
            path.erase(0, path[1] == '.' ? 3 : 2);
        else
            break;
    }
    size_t end = 0;
    while (end < path.size() && path[end] != '\\' && path[end] != '/')
        ++end;
    return path.substr(0, end);
}

bool IsRootEntry(const std::wstring& name, const std::vector<std::wstring>& names)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (const std::wstring& entry : names)
        if (SameNoCase(name, entry))
            return true;
    return false;
}

// A program or script on the stick under another letter: the letter the
// stick had on the PC that infected it.
bool IsOnStickUnderOtherLetter(const std::wstring& text, const StickRoot& root)
{
    const std::wstring path = Bare(text);
    return HasDriveLetter(path) && LowerAscii(path[0]) != LowerAscii(root.driveLetter) && NamesProgramOrScript(path) &&
           IsRootEntry(FirstNameBelowRoot(path), root.names);
}

bool StartsSomethingOnStick(const ShortcutFacts& facts, const StickRoot& root)
{
    if (IsOnDrive(facts.target, root.driveLetter) || IsOnStickUnderOtherLetter(facts.target, root))
        return true;
    for (const std::wstring& word : Words(facts.arguments)) {
        if (!IsPathWord(word))
            continue;
        if ((IsOnDrive(word, root.driveLetter) && NamesProgramOrScript(word)) || IsOnStickUnderOtherLetter(word, root))
            return true;
    }
    return false;
}

template <class Text>
bool NamesHiddenEntry(const Text& shortcutName, const std::vector<Text>& hiddenNames)
{
    const size_t suffix = 4; // ".lnk"
    if (shortcutName.size() <= suffix || !EqualsAscii(shortcutName.substr(shortcutName.size() - suffix), ".lnk"))
        return false;
    const Text stem = shortcutName.substr(0, shortcutName.size() - suffix);
    for (const Text& hidden : hiddenNames)
        if (SameNoCase(stem, hidden))
            return true;
    return false;
}

void AddOnce(std::vector<std::wstring>* names, const std::wstring& name)
{
    for (const std::wstring& known : *names)
        if (known == name)
            return;
    names->push_back(name);
}

} // namespace

bool IsSuspiciousShortcutTarget(const std::string& target, const std::string& arguments, char driveLetter)
{
    if (IsInterpreter(target))
        return true;
    if (IsOnDrive(target, driveLetter))
        return true;
    return StartsFileOnDrive(arguments, driveLetter);
}

bool ShortcutNamesHiddenEntry(const std::string& shortcutName, const std::vector<std::string>& hiddenNames)
{
    return NamesHiddenEntry(shortcutName, hiddenNames);
}

bool IsRootShortcutThreat(const std::wstring& name, const ShortcutFacts& facts, const StickRoot& root)
{
    if (NamesHiddenEntry(name, root.hiddenNames))
        return true;
    if (facts.read != ShortcutRead::Read || Bare(facts.target).empty())
        return true;
    return IsInterpreter(facts.target) || StartsSomethingOnStick(facts, root);
}

std::vector<std::wstring> HiddenEntriesStoodFor(const std::wstring& name, const ShortcutFacts& facts,
                                                const StickRoot& root)
{
    std::vector<std::wstring> stoodFor;
    const size_t suffix = 4; // ".lnk"
    if (name.size() > suffix && EqualsAscii(name.substr(name.size() - suffix), ".lnk")) {
        const std::wstring stem = name.substr(0, name.size() - suffix);
        for (const std::wstring& hidden : root.hiddenNames)
            if (SameNoCase(stem, hidden))
                AddOnce(&stoodFor, hidden);
    }
    if (facts.read != ShortcutRead::Read)
        return stoodFor;
    std::vector<std::wstring> paths = Words(facts.arguments);
    paths.push_back(facts.target);
    for (const std::wstring& path : paths) {
        const std::wstring bare = Bare(path);
        // A path elsewhere (a network share, a variable) names nothing here;
        // a word without a separator is a name in the current folder, which
        // a shortcut on a stick starts in its root.
        if (bare.empty() || bare[0] == '%' || StartsWithAscii(bare, "\\\\") || StartsWithAscii(bare, "//"))
            continue;
        const std::wstring first = FirstNameBelowRoot(bare);
        for (const std::wstring& hidden : root.hiddenNames)
            if (!first.empty() && SameNoCase(first, hidden))
                AddOnce(&stoodFor, hidden);
    }
    return stoodFor;
}

bool IsBlankName(const std::wstring& name)
{
    if (name.empty())
        return false;
    for (wchar_t c : name) {
        const bool blank = c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x115F || c == 0x1160 ||
                           c == 0x180E || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
                           (c >= 0x205F && c <= 0x206F) || c == 0x2800 || c == 0x3000 || c == 0x3164 ||
                           c == 0xFEFF || c == 0xFFA0;
        if (!blank)
            return false;
    }
    return true;
}
