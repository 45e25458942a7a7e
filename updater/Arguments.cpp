/*
 * Splits the updater's command-line string into arguments and builds the quoted command line that
 * restarts the main program.
 */
#include "updater/Arguments.h"

const char MainProgramFileName[] = "Plugwarden.exe";

void SplitArguments(const std::string& arguments, std::vector<std::string>* list)
{
    constexpr size_t Window = 128;
    list->clear();
    if (arguments.empty())
        return;
    // Index arguments.size() reads the terminating zero.
    size_t start = 0;
    // For example, "a b" finds the space at i=1 and pushes "a". i then becomes 2 and the loop's
    // increment takes it to 3, which equals the size, so "b" is pushed.
    for (size_t i = 0; i < Window; ++i) {
        const char c = arguments[i];
        if (c == ' ') {
            list->push_back(arguments.substr(start, i - start));
            ++i;
            start = i;
            if (i == arguments.size()) {
                list->push_back(std::string());
                return;
            }
        } else if (i == arguments.size()) {
            list->push_back(arguments.substr(start, i - start));
            return;
        }
    }
}

std::string RestartCommandLine(const std::string& programFolder)
{
    return "\"" + programFolder + MainProgramFileName + "\"";
}
