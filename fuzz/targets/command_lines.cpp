// The command lines one program builds for the other: the updater's line,
// split as the updater splits it, gives back the product, version and URL;
// the restart line quotes the program path whole.
#include "FuzzInput.h"

#include "update/UpdateRules.h"
#include "updater/Arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = SplitAtZero(data, size, 3);
    const std::string folder = parts[0];
    const std::string version = parts[1];
    const std::string url = CText(parts[2]);

    const std::string line = UpdaterCommandLine(folder, version, url);
    const std::string program = "\"" + folder + UpdaterFileName + "\"";
    Require(line.compare(0, program.size(), program) == 0 && line[program.size()] == ' ', "the quoted program first");

    // The program's path holds no quote; the updater gets what follows it and
    // its blank. Arguments without blanks that fit its window come back whole.
    const std::string arguments = line.substr(program.size() + 1);
    const bool plain = folder.find('"') == std::string::npos && !version.empty() && !url.empty() &&
                       version.find_first_of(std::string(" \0", 2)) == std::string::npos &&
                       url.find(' ') == std::string::npos && arguments.size() < 128;
    if (plain) {
        std::vector<std::string> split;
        SplitArguments(arguments, &split);
        Require(split == std::vector<std::string>({ProductSection, version, url}), "split gives the arguments back");
    }

    const std::string restart = RestartCommandLine(folder);
    Require(restart == "\"" + folder + MainProgramFileName + "\"", "the restart line is the quoted path");
    return 0;
}
