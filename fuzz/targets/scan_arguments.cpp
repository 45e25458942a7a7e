// The console scanner's command line: "/?" anywhere asks for the usage and is
// never an error; every other word is an option or one folder ending in a
// backslash; an error names one of the words and changes nothing.
#include "FuzzInput.h"

#include "scanner/ScanArguments.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each zero byte ends one argument, as each reaches the program as a C text.
    std::vector<std::string> arguments = SplitAtZero(data, size, 32);
    while (!arguments.empty() && arguments.back().empty())
        arguments.pop_back();
    for (std::string& argument : arguments)
        argument = CText(argument);

    ScanOptions options;
    options.roots = {"stale"};
    std::string offending = "untouched";
    const ArgumentError error = ParseScanArguments(arguments, &options, &offending);
    const bool help = std::find(arguments.begin(), arguments.end(), "/?") != arguments.end();

    if (error != ArgumentError::None) {
        Require(!help, "the usage is never an error");
        Require(options.roots == std::vector<std::string>{"stale"} && !options.deep && !options.json, "nothing changed");
        Require(std::find(arguments.begin(), arguments.end(), offending) != arguments.end(), "names one argument");
        return 0;
    }
    Require(offending == "untouched", "no word named on success");
    Require(options.help == help, "the usage exactly when asked");
    size_t targets = 0;
    for (const std::string& argument : arguments)
        targets += !argument.empty() && argument[0] != '/';
    Require(options.roots.size() == targets, "one folder per target");
    for (const std::string& root : options.roots)
        Require(!root.empty() && root.back() == '\\', "every folder ends in a backslash");
    return 0;
}
