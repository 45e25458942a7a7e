// The updater's argument splitting on any command line: the arguments joined
// by single spaces give the line back when it fits the 128 characters looked
// at, and a beginning of it otherwise.
#include "FuzzInput.h"

#include "updater/Arguments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The platform hands the updater a C text.
    const std::string line = CText(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> list = {"stale"};
    SplitArguments(line, &list);

    std::string joined;
    for (size_t i = 0; i < list.size(); ++i)
        joined += (i == 0 ? "" : " ") + list[i];
    if (line.size() < 128) {
        Require(joined == line, "rebuilt, the arguments give the line back");
        Require(line.empty() == list.empty(), "no arguments only from an empty line");
    } else {
        Require(joined.size() <= 128 && line.compare(0, joined.size(), joined) == 0, "a beginning of a long line");
    }
    return 0;
}
