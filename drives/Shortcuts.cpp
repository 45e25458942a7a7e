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

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

bool SameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && Lower(a) == Lower(b);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Without surrounding blanks and quotes.
std::string Bare(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (IsBlank(text[begin]) || text[begin] == '"'))
        ++begin;
    while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '"'))
        --end;
    return text.substr(begin, end - begin);
}

// The program a target starts, lower case, without folder and extension.
std::string ProgramName(const std::string& target)
{
    const std::string path = Lower(Bare(target));
    if (path.compare(0, 9, "%comspec%") == 0)
        return "cmd";
    const size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

bool IsInterpreter(const std::string& target)
{
    const std::string name = ProgramName(target);
    for (const char* interpreter : Interpreters)
        if (name == interpreter)
            return true;
    return false;
}

// A path on the shortcut's own drive: relative, below the current root, or
// on the same letter. Environment variables and network paths lead elsewhere.
bool IsOnDrive(const std::string& text, char driveLetter)
{
    const std::string path = Bare(text);
    if (path.empty() || path[0] == '%')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return LowerAscii(path[0]) == LowerAscii(driveLetter);
    return path.compare(0, 2, "\\\\") != 0 && path.compare(0, 2, "//") != 0;
}

// The words of a command line, quoted words kept whole.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (char c : text) {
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

// An argument naming a program or script file on the stick itself.
bool StartsFileOnDrive(const std::string& arguments, char driveLetter)
{
    for (const std::string& word : Words(arguments)) {
        const bool isPath = word.find('\\') != std::string::npos || (word.size() >= 2 && word[1] == ':');
        if (!isPath || !IsOnDrive(word, driveLetter))
            continue;
        if (ClassifyPathText(word.c_str(), word.size(), AttributeNormal) != ExtNone)
            return true;
    }
    return false;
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
    const size_t suffix = 4; // ".lnk"
    if (shortcutName.size() <= suffix || !SameNoCase(shortcutName.substr(shortcutName.size() - suffix), ".lnk"))
        return false;
    const std::string stem = shortcutName.substr(0, shortcutName.size() - suffix);
    for (const std::string& hidden : hiddenNames)
        if (SameNoCase(stem, hidden))
            return true;
    return false;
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
