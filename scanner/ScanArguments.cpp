/*
 * Turns the words after the program name into ScanOptions in two passes. The first pass only looks
 * for "/?", so that the second can skip unknown options and empty targets once help is asked for.
 * Options match case-insensitively; every other word becomes a root ending in a backslash.
 */
#include "scanner/ScanArguments.h"

#include <cctype>

namespace {

// True only for equal length and equal letters ignoring case: "/DEEP" matches "/deep", but
// "/deeper" stops at i=5 on b's terminator, and 5 != 7 fails.
bool SameWordNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

bool IsDriveName(const std::string& text)
{
    // Only a letter and a colon, such as "E:"; "E:\" and "EE:" go to the folder branch.
    return text.size() == 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

} // namespace

ArgumentError ParseScanArguments(const std::vector<std::string>& arguments, ScanOptions* options,
                                 std::string* offending)
{
    // Filled apart and moved out only at the end, so an error return leaves *options as it was.
    ScanOptions parsed;
    for (const std::string& argument : arguments)
        parsed.help = parsed.help || argument == "/?";
    for (const std::string& argument : arguments) {
        if (argument == "/?") {
            continue;
        } else if (SameWordNoCase(argument, "/deep")) {
            parsed.deep = true;
        } else if (SameWordNoCase(argument, "/quarantine")) {
            parsed.quarantine = true;
        } else if (SameWordNoCase(argument, "/json")) {
            parsed.json = true;
        } else if (!argument.empty() && argument[0] == '/') {
            // Under help an unknown option is ignored, so "/? /x" still shows the usage.
            if (!parsed.help) {
                *offending = argument;
                return ArgumentError::UnknownOption;
            }
        } else if (argument.empty()) {
            if (!parsed.help) {
                *offending = argument;
                return ArgumentError::EmptyTarget;
            }
        } else if (IsDriveName(argument)) {
            parsed.roots.push_back(argument + '\\');
        } else {
            // The argument is not empty here, because the empty case returned or was skipped
            // above, so back() is valid; "D:\data/" becomes "D:\data\", and "D:\data" gets a
            // backslash appended.
            std::string root = argument;
            // No name holds a quote: one at the end is a quoted folder's last
            // backslash that the command line took as escaping the quote.
            if (root.back() == '"' || root.back() == '/')
                root.back() = '\\';
            else if (root.back() != '\\')
                root += '\\';
            parsed.roots.push_back(std::move(root));
        }
    }
    *options = std::move(parsed);
    return ArgumentError::None;
}
